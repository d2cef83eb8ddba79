#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "NSLanguageText.h"
#include "PropertyList.h"
#include "testsupport/TestImages.h"

namespace {

void writeLanguage(const testsupport::TempDir& dir, const std::string& code, const std::string& ui)
{
    TextSections sections;
    sections["UI"]["NextBt"] = ui;
    sections["Title"]["SelectRecoverFile"] = code + " title";
    sections["RangeSetWindow"]["Title"] = code + " range";
    ASSERT_TRUE(writeFileAtomically(dir.file(code + ".plist"), textSectionsXml(sections)));
}

} // namespace

TEST(LanguageText, AnswersNothingBeforeTheFirstLoad)
{
    testsupport::TempDir dir;
    writeLanguage(dir, "EN", "Next");
    NSLanguageText texts(dir.path());
    EXPECT_EQ(texts.getUiText("NextBt"), "");
}

TEST(LanguageText, NumbersChooseTheirFiles)
{
    const std::pair<int64_t, const char*> cases[] = {
        {0, "EN"}, {1, "CN"}, {2, "CF"}, {3, "JP"}, {11, "ID"}, {42, "CN"}, {-1, "CN"}, {12, "CN"},
        {INT64_MIN, "CN"}, {INT64_MAX, "CN"},
    };
    for (auto [n, code] : cases)
        EXPECT_EQ(NSLanguageText::languageCode(n), code) << n;
    EXPECT_EQ(NSLanguageText::languageLocale(2), "zh_HK");
    EXPECT_EQ(NSLanguageText::languageLocale(42), "");

    testsupport::TempDir dir;
    writeLanguage(dir, "CN", "下一步");
    writeLanguage(dir, "ID", "Berikutnya");
    NSLanguageText texts(dir.path());
    texts.LoadLanguageTextData(1);
    EXPECT_EQ(texts.getUiText("NextBt"), "下一步");
    texts.LoadLanguageTextData(11);
    EXPECT_EQ(texts.getUiText("NextBt"), "Berikutnya");
    texts.LoadLanguageTextData(42);
    EXPECT_EQ(texts.getUiText("NextBt"), "下一步");
}

TEST(LanguageText, AMissingFileEmptiesEverySection)
{
    testsupport::TempDir dir;
    writeLanguage(dir, "EN", "Next");
    NSLanguageText texts(dir.path());
    texts.LoadLanguageTextData(0);
    ASSERT_EQ(texts.getRangeSetWindow("Title"), "EN range");
    texts.LoadLanguageTextData(5); // no DE file
    EXPECT_EQ(texts.getUiText("NextBt"), "");
    EXPECT_EQ(texts.getTitleText("SelectRecoverFile"), "");
    EXPECT_EQ(texts.getRangeSetWindow("Title"), "");
}

TEST(LanguageText, SectionsAreSeparate)
{
    testsupport::TempDir dir;
    writeLanguage(dir, "EN", "Next");
    NSLanguageText texts(dir.path());
    texts.LoadLanguageTextData(0);
    EXPECT_EQ(texts.getUiText("NextBt"), "Next");
    EXPECT_EQ(texts.getTitleText("NextBt"), "");
    EXPECT_EQ(texts.getURL("HelpUrl"), "");
    EXPECT_EQ(texts.text("NoSuchSection", "NextBt"), "");
}

TEST(LanguageText, WrongTypesAndDamagedFilesReadAsAbsent)
{
    testsupport::TempDir dir;
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>UI</key><dict>
    <key>NextBt</key><integer>7</integer>
    <key>BackBt</key><string>Back</string>
    <key>ScanBt</key><array><string>x</string></array>
  </dict>
  <key>Title</key><string>not a section</string>
</dict></plist>)";
    ASSERT_TRUE(writeFileAtomically(dir.file("EN.plist"), xml));
    ASSERT_TRUE(writeFileAtomically(dir.file("DE.plist"), "<plist><dict><key>UI</key><dict>"));
    NSLanguageText texts(dir.path());
    texts.LoadLanguageTextData(0);
    EXPECT_EQ(texts.getUiText("BackBt"), "Back");
    EXPECT_EQ(texts.getUiText("NextBt"), "");
    EXPECT_EQ(texts.getUiText("ScanBt"), "");
    EXPECT_EQ(texts.getTitleText("SelectRecoverFile"), "");
    texts.LoadLanguageTextData(5);
    EXPECT_EQ(texts.getUiText("BackBt"), "");
}

TEST(LanguageText, LookupsFromOtherThreadsSeeOneWholeLanguage)
{
    testsupport::TempDir dir;
    writeLanguage(dir, "EN", "Next");
    writeLanguage(dir, "DE", "Weiter");
    NSLanguageText texts(dir.path());
    texts.LoadLanguageTextData(0);
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!done) {
            const std::string ui = texts.getUiText("NextBt");
            if (ui != "Next" && ui != "Weiter")
                ++mixed;
        }
    });
    for (int i = 0; i < 200; ++i)
        texts.LoadLanguageTextData(i % 2 ? 5 : 0);
    done = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
}
