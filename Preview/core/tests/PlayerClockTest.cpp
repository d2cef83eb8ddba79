#include <gtest/gtest.h>

#include "Preview/core/InMemoryRanges.h"
#include "Preview/core/OpenWithGuard.h"
#include "Preview/core/PlayerClock.h"

namespace {

TEST(PlayerClock, TimeTexts)
{
    const struct {
        double seconds;
        const char* video;
        const char* sound;
    } cases[] = {
        {0, "00:00", "00:00:00"},
        {59.9, "00:59", "00:00:59"},
        {3599, "59:59", "00:59:59"},
        {3600, "01:00:00", "01:00:00"},
        {3725.4, "01:02:05", "01:02:05"},
        {90000, "01:00:00", "25:00:00"}, // the video's clock wraps after 24 hours
        {360000, "04:00:00", "100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convertTime(c.seconds), c.video) << c.seconds;
        EXPECT_EQ(stringFromTime(c.seconds), c.sound) << c.seconds;
    }
}

TEST(PlayerClock, VideoPlayButtonAndDuration)
{
    const struct {
        int64_t before;
        bool play;
        std::string image;
        int64_t after;
    } cases[] = {
        {kVideoReady, true, "pauseVideo", kVideoPlaying},
        {kVideoPaused, true, "pauseVideo", kVideoPlaying},
        {kVideoPlaying, false, "playVideo", kVideoPaused},
        {0, false, "playVideo", kVideoPaused},
    };
    for (const auto& c : cases) {
        const VideoButtonStep step = videoPlayButton(c.before);
        EXPECT_EQ(step.play, c.play) << c.before;
        EXPECT_EQ(step.image, c.image) << c.before;
        EXPECT_EQ(step.playState, c.after) << c.before;
    }
    EXPECT_EQ(videoDuration(2999).seconds, 2);
    EXPECT_FALSE(videoDuration(2999).failed);
    EXPECT_TRUE(videoDuration(0).failed);
    EXPECT_TRUE(videoDuration(-1).failed);
    EXPECT_TRUE(soundReachedEnd(0.0, 0.4)) << "shorter than half a second ends at the first tick";
    EXPECT_FALSE(soundReachedEnd(1.0, 2.0));
    EXPECT_TRUE(soundReachedEnd(1.5, 2.0));
}

TEST(InMemoryRanges, RequestsAreAnsweredFromTheHeldBytes)
{
    const struct {
        bool has;
        uint64_t start, requested;
        bool answered;
        uint64_t from, count;
        bool complete;
    } cases[] = {
        {true, 0, 100, true, 0, 100, true},
        {true, 900, 200, true, 900, 100, false}, // runs past the end: the rest, not complete
        {true, 1000, 10, true, 1000, 0, false},  // at the end
        {true, 1001, 10, false, 0, 0, false},    // beyond it
        {false, 0, 10, false, 0, 0, false},      // nothing held
    };
    for (const auto& c : cases) {
        const RangeAnswer a = answerRange(c.has, 0, 1000, c.start, c.requested);
        EXPECT_EQ(a.answered, c.answered) << c.start;
        EXPECT_EQ(a.from, c.from) << c.start;
        EXPECT_EQ(a.count, c.count) << c.start;
        EXPECT_EQ(a.complete, c.complete) << c.start;
    }
}

TEST(OpenWithGuard, LaunchersProgramsAndScriptsAreNeverOpened)
{
    const struct {
        const char* name;
        std::vector<std::string> types;
        bool allowed;
    } cases[] = {
        {"letter.docx", {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "application/zip"}, true},
        {"photo.jpeg", {"image/jpeg"}, true},
        {"notes.csv", {"text/csv", "text/plain"}, true},
        {"start.desktop", {"application/x-desktop"}, false},
        {"START.DESKTOP", {"text/plain"}, false}, // by its name alone
        {"install.sh", {"text/plain"}, false},
        {"setup.EXE", {}, false},
        {"tool.jar", {"application/zip"}, false},
        {"README", {"application/x-shellscript", "text/plain"}, false}, // by its content alone
        {"a.out", {"application/x-executable"}, false},
        {"lib", {"application/x-sharedlib"}, false},
        {"picture.png", {"application/x-pie-executable"}, false}, // a program named as a picture
        {"game.AppImage", {}, false},
        {"package.deb", {"application/vnd.debian.binary-package"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mayOpenWithDefaultApplication(c.name, c.types), c.allowed) << c.name;
}

} // namespace
