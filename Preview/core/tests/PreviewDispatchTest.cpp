#include <gtest/gtest.h>

#include "Preview/core/PreviewDispatch.h"

namespace {

TEST(PreviewDispatch, TheFirstTestThatAnswersChoosesTheWindow)
{
    const struct {
        const char* name;
        PreviewWindowKind kind;
    } cases[] = {
        // No preview comes first, also for extensions that are video or sound as well.
        {"clip.mkv", PreviewWindowKind::Hex},
        {"movie.swf", PreviewWindowKind::Hex},
        {"song.ogg", PreviewWindowKind::Hex},
        {"setup.exe", PreviewWindowKind::Hex},
        {"backup.tgz", PreviewWindowKind::Hex},
        {"data.db", PreviewWindowKind::Hex},
        {"holiday.mp4", PreviewWindowKind::Video},
        {"F0000012.mov", PreviewWindowKind::Video},
        {"voice.mp3", PreviewWindowKind::Sound},
        {"tone.wav", PreviewWindowKind::Sound},
        {"photo.jpg", PreviewWindowKind::Picture},
        {"PHOTO.JPG", PreviewWindowKind::Picture}, // the extension is lower-cased first
        {"report.pdf", PreviewWindowKind::Picture}, // pictures before documents
        {"art.psd", PreviewWindowKind::Picture},
        {"raw.nef", PreviewWindowKind::Picture},
        {"notes.txt", PreviewWindowKind::Document},
        {"page.html", PreviewWindowKind::Document},
        {"archive.zip", PreviewWindowKind::Document},
        {"disc.iso", PreviewWindowKind::Document},
        {"design.sketch", PreviewWindowKind::Document},
        {"photo.jpeg", PreviewWindowKind::QuickLook}, // not in the picture list
        {"letter.docx", PreviewWindowKind::QuickLook},
        {"README", PreviewWindowKind::QuickLook},
        {"txt", PreviewWindowKind::QuickLook},       // the whole name is ".txt"'s stand-in only with its dot
        {"", PreviewWindowKind::QuickLook},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choosePreviewWindow(c.name), c.kind) << c.name;
}

TEST(PreviewDispatch, ClicksWithin500MsOfTheFirstOpenThePreview)
{
    DoubleClickGate gate;
    const double t0 = 1.7e12;
    EXPECT_FALSE(gate.click(t0));
    EXPECT_TRUE(gate.click(t0 + 200));
    EXPECT_TRUE(gate.click(t0 + 450)) << "the first click is not renewed";
    EXPECT_TRUE(gate.click(t0 + 500));
    EXPECT_FALSE(gate.click(t0 + 600)) << "a new first click";
    EXPECT_TRUE(gate.click(t0 + 900));
}

} // namespace
