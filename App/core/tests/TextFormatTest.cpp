#include <gtest/gtest.h>

#include <clocale>

#include "TextFormat.h"

TEST(TextFormat, FillsKnownPlaceholdersInOrder)
{
    EXPECT_EQ(FormatText("%@ files, %@", {"3", "1.50 MB"}), "3 files, 1.50 MB");
    EXPECT_EQ(FormatText("%d of %d", {2, 7}), "2 of 7");
    EXPECT_EQ(FormatText("%lld bytes", {int64_t(-5)}), "-5 bytes");
    EXPECT_EQ(FormatText("%lu / %llu", {size_t(4), uint64_t(18446744073709551615ull)}),
              "4 / 18446744073709551615");
    EXPECT_EQ(FormatText("%.02f%@", {12.345, "%"}), "12.35%");
    EXPECT_EQ(FormatText("%.1f", {0.25}), "0.2");
    EXPECT_EQ(FormatText("100%% done", {}), "100% done");
}

TEST(TextFormat, PositionsLetATranslationReorder)
{
    EXPECT_EQ(FormatText("%2$.02f%1$@", {"%", 42.0}), "42.00%");
    EXPECT_EQ(FormatText("%2$@ %1$@", {"a", "b"}), "b a");
}

TEST(TextFormat, NeverCrashesOnHostileTranslations)
{
    EXPECT_EQ(FormatText("%s %n %x %p", {"a"}), "%s %n %x %p");
    EXPECT_EQ(FormatText("%@ %@ %@", {"only"}), "only  ");
    EXPECT_EQ(FormatText("%9$@", {"a"}), "");
    EXPECT_EQ(FormatText("%", {}), "%");
    EXPECT_EQ(FormatText("trailing %.", {}), "trailing %.");
    EXPECT_EQ(FormatText("%d", {"text"}), "text");
    EXPECT_EQ(FormatText("%@", {7}), "7");
    EXPECT_EQ(FormatText("%d", {1e300}), "0");
}

TEST(TextFormat, DecimalsUseAPointInEveryLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(FormatText("%.02f", {500.11}), "500.11");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextFormat, ListsPlaceholdersWithTheirArguments)
{
    using P = TextPlaceholder;
    EXPECT_EQ(TextPlaceholders("%@ and %lld, 100%%"), (std::vector<P>{{1, "@"}, {2, "lld"}}));
    EXPECT_EQ(TextPlaceholders("%2$.02f%1$@"), (std::vector<P>{{2, ".02f"}, {1, "@"}}));
    EXPECT_TRUE(TextPlaceholders("plain % text").empty());
}
