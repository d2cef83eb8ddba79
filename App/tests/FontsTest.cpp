// Every text of every language is drawn with real glyphs by the faces the program chooses, and
// Han characters take the forms of the language shown.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "Fonts.h"
#include "NSLanguageText.h"
#include "PropertyList.h"
#include "tests/QtTestApp.h"

namespace {

struct Drawn {
    QStringList families; // the face of each run
    bool missing = false; // a glyph drawn as the empty box
};

Drawn draw(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Drawn d;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        d.families << run.rawFont().familyName();
        d.missing |= run.glyphIndexes().contains(0);
    }
    return d;
}

class LanguageFonts : public ::testing::Test {
protected:
    void SetUp() override { qtTestApp(); }
    void TearDown() override { applyLanguageFonts(0); }
};

TEST_F(LanguageFonts, EveryTextOfEveryLanguageHasItsGlyphs)
{
    for (int64_t language = 0; language < NSLanguageText::kLanguageCount; ++language) {
        const std::string code = NSLanguageText::languageCode(language);
        TextSections sections;
        ASSERT_EQ(readTextSections(std::string(VELMOR_LANGUAGE_DIR) + "/" + code + ".plist", sections), PlistRead::Ok)
            << code;
        applyLanguageFonts(language);
        const QFont fonts[] = {systemFontOfSize(13), namedFont(QStringLiteral("Helvetica"), 13)};
        int drawnTexts = 0;
        for (const auto& [section, texts] : sections)
            for (const auto& [key, text] : texts) {
                // Addresses and picture names are never drawn.
                if (section == "URL" || key.find("Image") != std::string::npos)
                    continue;
                for (const QFont& font : fonts)
                    EXPECT_FALSE(draw(QString::fromStdString(text), font).missing)
                        << code << " " << section << "/" << key << " in " << font.families().join(",").toStdString();
                ++drawnTexts;
            }
        EXPECT_GT(drawnTexts, 100) << code;
    }
}

TEST_F(LanguageFonts, HanTakesTheFormsOfTheLanguageShown)
{
    applyLanguageFonts(0);
    const QStringList latin = draw(QStringLiteral("Next"), systemFontOfSize(13)).families;
    ASSERT_EQ(latin.size(), 1);
    const struct {
        int64_t language;
        const char* face;
    } cases[] = {{1, "Noto Sans CJK SC"}, {2, "Noto Sans CJK HK"}, {3, "Noto Sans CJK JP"},
                 {4, "Noto Sans CJK KR"}, {1, "Noto Sans CJK SC"}};
    for (const auto& c : cases) {
        applyLanguageFonts(c.language);
        for (const QFont& font : {systemFontOfSize(13), namedFont(QStringLiteral("Helvetica"), 13), QApplication::font()})
            EXPECT_EQ(draw(QString::fromUtf8("骨 Next"), font).families, QStringList{c.face})
                << c.language << " " << font.families().join(",").toStdString();
    }
    // The other languages draw their letters in the program's own face again.
    for (int64_t language : {0, 7}) {
        applyLanguageFonts(language);
        EXPECT_TRUE(languageFace(language).isEmpty());
        EXPECT_EQ(draw(QStringLiteral("Next"), systemFontOfSize(13)).families, latin) << language;
    }
}

} // namespace
