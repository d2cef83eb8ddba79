#!/usr/bin/env bash
# scan_image against a source or target that fails, one case per run:
#   scan_image_failing_target.sh SCAN_IMAGE fifo|read-only|full
# fifo: a FIFO given as the image is refused at once instead of blocking the open. read-only and
# full: recovering into a read-only or a 64 KiB tmpfs tells why each file failed (a full disk once
# and then no further files), and the exit status is 1. Exit 77 (skipped) where no tmpfs can be
# mounted.
set -u
scan_image=$1
case=$2
work=$(mktemp -d)
mounted=
cleanup() {
  [ -n "$mounted" ] && umount "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

if [ "$case" = fifo ]; then
  mkfifo "$work/fifo"
  timeout 20 "$scan_image" "$work/fifo" >"$work/out" 2>&1
  rc=$?
  cat "$work/out"
  [ $rc -eq 1 ] || fail "exit status $rc"
  grep -q "No such device" "$work/out" || fail "no reason given"
  echo "PASS"
  exit 0
fi

mkdir "$work/target"
options=size=64k
[ "$case" = read-only ] && options=ro,size=64k
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o "$options" velmor "$work/target" 2>/dev/null; then
  echo "no tmpfs mount here"
  exit 77
fi
mounted=$work/target
"$scan_image" --mode 0 --recover "$work/target" --test-image fat32_basic >"$work/out" 2>"$work/err"
rc=$?
cat "$work/out"
grep "^scan_image:" "$work/err"
[ $rc -eq 1 ] || fail "exit status $rc"
summary=$(grep "^summary" "$work/out")
found=$(sed -n 's/.*\tfound=\([0-9]*\).*/\1/p' <<<"$summary")
recovered=$(sed -n 's/.*\trecovered=\([0-9]*\).*/\1/p' <<<"$summary")
failed=$(sed -n 's/.*\tfailed=\([0-9]*\).*/\1/p' <<<"$summary")
[ "${found:-0}" -gt 2 ] || fail "found $found"
if [ "$case" = read-only ]; then
  [ "$recovered" -eq 0 ] && [ "$failed" -eq "$found" ] || fail "recovered $recovered, failed $failed of $found"
  [ "$(grep -c "Read-only file system" "$work/err")" -eq "$found" ] || fail "not every failure says why"
else
  grep -q $'\tdisk_full=1' <<<"$summary" || fail "the full disk is not in the summary"
  [ "$(grep -c "No space left on device" "$work/err")" -eq 1 ] || fail "the full disk is not told once"
  grep -q "the target disk is full" "$work/err" || fail "the stop is not told"
  [ "$failed" -eq 1 ] && [ "$recovered" -lt $((found - 1)) ] || fail "went on after the full disk"
fi
echo "PASS"
