#include <gtest/gtest.h>

#include "QtStringHelpers.h"
#include "QtTestApp.h"

TEST(QtStringHelpers, Md5OfTheRfc1321Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [in, digest] : cases)
        EXPECT_EQ(md5(in), digest) << in;
}

TEST(QtStringHelpers, Md5StopsAtTheFirstZeroByte)
{
    EXPECT_EQ(md5(std::string("abc\0def", 7)), md5("abc"));
}

TEST(QtStringHelpers, WidthStaysWithinTheBox)
{
    qtTestApp();
    EXPECT_EQ(WidthForString(QString(), 13), 0.0f);
    const float shortWidth = WidthForString(QStringLiteral("Scan"), 13);
    const float longerWidth = WidthForString(QStringLiteral("Scan Range Settings"), 13);
    EXPECT_GT(shortWidth, 0.0f);
    EXPECT_GT(longerWidth, shortWidth);
    EXPECT_GT(WidthForString(QStringLiteral("Scan"), 25), shortWidth);
    EXPECT_LE(WidthForString(QString(400, QLatin1Char('W')), 25), 360.0f);
    EXPECT_LE(WidthForString(QStringLiteral("word ").repeated(200), 18), 360.0f);
}

TEST(QtStringHelpers, TextColorMarksFirstOccurrencesTheSecondWinning)
{
    const QColor red(Qt::red), blue(Qt::blue);
    EXPECT_EQ(TextColor("3 files, 3 MB", "3", red), "<span style=\"color:#ff0000\">3</span> files, 3 MB");
    EXPECT_EQ(TextColor("ab", "ab", red, "b", blue),
              "<span style=\"color:#ff0000\">a</span><span style=\"color:#0000ff\">b</span>");
    EXPECT_EQ(TextColor("a<b", "x", red), "a&lt;b");
    EXPECT_EQ(TextColor("abc", "b", QColor()), "abc");
}

TEST(QtStringHelpers, SortedIgnoresCase)
{
    EXPECT_EQ(sorted_ABC({"beta", "Alpha", "gamma", "alpha2"}), QStringList({"Alpha", "alpha2", "beta", "gamma"}));
}
