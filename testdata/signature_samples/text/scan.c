#include <stdio.h>

static int step0(int x) { return x * 0 + 1; }
static int step1(int x) { return x * 1 + 1; }
static int step2(int x) { return x * 2 + 1; }
static int step3(int x) { return x * 3 + 1; }
static int step4(int x) { return x * 4 + 1; }
static int step5(int x) { return x * 5 + 1; }
static int step6(int x) { return x * 6 + 1; }
static int step7(int x) { return x * 7 + 1; }
static int step8(int x) { return x * 8 + 1; }
static int step9(int x) { return x * 9 + 1; }
static int step10(int x) { return x * 10 + 1; }
static int step11(int x) { return x * 11 + 1; }
static int step12(int x) { return x * 12 + 1; }
static int step13(int x) { return x * 13 + 1; }
static int step14(int x) { return x * 14 + 1; }
static int step15(int x) { return x * 15 + 1; }
static int step16(int x) { return x * 16 + 1; }
static int step17(int x) { return x * 17 + 1; }
static int step18(int x) { return x * 18 + 1; }
static int step19(int x) { return x * 19 + 1; }
static int step20(int x) { return x * 20 + 1; }
static int step21(int x) { return x * 21 + 1; }
static int step22(int x) { return x * 22 + 1; }
static int step23(int x) { return x * 23 + 1; }
static int step24(int x) { return x * 24 + 1; }
static int step25(int x) { return x * 25 + 1; }
static int step26(int x) { return x * 26 + 1; }
static int step27(int x) { return x * 27 + 1; }
static int step28(int x) { return x * 28 + 1; }
static int step29(int x) { return x * 29 + 1; }
static int step30(int x) { return x * 30 + 1; }
static int step31(int x) { return x * 31 + 1; }
static int step32(int x) { return x * 32 + 1; }
static int step33(int x) { return x * 33 + 1; }
static int step34(int x) { return x * 34 + 1; }
static int step35(int x) { return x * 35 + 1; }
static int step36(int x) { return x * 36 + 1; }
static int step37(int x) { return x * 37 + 1; }
static int step38(int x) { return x * 38 + 1; }
static int step39(int x) { return x * 39 + 1; }

int main(void) { printf("%d\n", step3(2)); return 0; }
