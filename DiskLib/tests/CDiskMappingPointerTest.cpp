#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace {

// An image file whose every 4-byte word holds its own offset / 4 xor a generation stamp, so a
// view shows which offset it came from and whether it was read before or after a rewrite.
class WindowFixture : public ::testing::Test {
protected:
    static constexpr int64_t kWindow = 8192;
    static constexpr uint32_t kSector = 512;

    void makeImage(int64_t size, uint32_t generation = 0)
    {
        m_size = size;
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        for (int64_t o = 0; o < size; ++o)
            bytes[static_cast<size_t>(o)] = byteAt(o, generation);
        platform::FileDescriptor w(::open(m_dir.file("img").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        ASSERT_TRUE(w.valid());
        ASSERT_TRUE(platform::pwriteFull(w.get(), bytes.data(), bytes.size(), 0));
        if (!m_fd.valid())
            m_fd.reset(platform::openPathReadOnly(m_dir.file("img")));
        ASSERT_TRUE(m_fd.valid());
    }
    // Rewrites the image so that later device reads are told apart from bytes already held.
    void rewrite() { makeImage(m_size, 0xA5A5A5A5u); }

    static unsigned char byteAt(int64_t o, uint32_t generation)
    {
        const uint32_t word = static_cast<uint32_t>(o / 4) ^ generation;
        return static_cast<unsigned char>(word >> (8 * (o % 4)));
    }
    // True when the len bytes at the view are the image's bytes at abs of that generation.
    static bool views(const CDiskMappingPointer& p, int64_t abs, int64_t len, uint32_t generation = 0)
    {
        for (int64_t i = 0; i < len; ++i)
            if (p.m_Buffer[p.m_Position + i] != byteAt(abs + i, generation))
                return false;
        return true;
    }
    static bool zeros(const unsigned char* from, int64_t len)
    {
        for (int64_t i = 0; i < len; ++i)
            if (from[i] != 0)
                return false;
        return true;
    }
    static void save(CDiskMappingPointer& p)
    {
        p.m_SavedWindowStart = p.m_WindowStart;
        p.m_SavedPosition = p.m_Position;
        p.m_SavedMark = p.m_Mark;
    }

    int fd() const { return m_fd.get(); }

    testsupport::TempDir m_dir;
    platform::FileDescriptor m_fd;
    int64_t m_size = 0;
};

TEST_F(WindowFixture, ConstructorAlignsTheFirstWindow)
{
    makeImage(65536);
    struct Case {
        int64_t start, end, extra;
        int64_t windowStart, position, endLimit;
    };
    const Case cases[] = {
        {1000, 0, 0, 512, 488, 0},
        {1000, 0, 4096, 4608, 488, 0},
        {1000, 0, -4096, 512, 488, 0},
        {0, 1000000, 0, 0, 0, 999936},
        {4096, 4096, 0, 4096, 0, 4096},
    };
    for (const auto& c : cases) {
        CDiskMappingPointer p(fd(), c.start, kWindow, kSector, c.end, c.extra);
        EXPECT_EQ(p.m_WindowStart, c.windowStart);
        EXPECT_EQ(p.m_Position, c.position);
        EXPECT_EQ(p.m_EndLimit, c.endLimit);
        EXPECT_EQ(p.m_StartOffset, c.start);
        EXPECT_EQ(p.m_Mark, 0);
        EXPECT_EQ(p.m_Error, 0);
        EXPECT_EQ(p.m_DiskSize, 65536); // a regular file answers its size
        EXPECT_EQ(p.m_SavedWindowStart, c.windowStart);
        EXPECT_EQ(p.m_SavedPosition, c.position);
        EXPECT_EQ(p.m_SavedMark, 0);
        EXPECT_TRUE(views(p, c.windowStart + c.position, 64));
        EXPECT_EQ(p.m_Buffer, p.m_DoubleBufferBase);
    }
}

TEST_F(WindowFixture, WindowSizeZeroSelectsTheLargestWindow)
{
    makeImage(4096);
    CDiskMappingPointer p(fd(), 0, 0, kSector, 0, 0);
    EXPECT_EQ(p.m_WindowSize, 65536000);
    EXPECT_TRUE(views(p, 0, 4096));
    EXPECT_TRUE(zeros(p.m_Buffer + 4096, 2 * p.m_WindowSize - 4096));
}

TEST_F(WindowFixture, MoveToReadsOnlyOutsideTheFirstHalf)
{
    makeImage(65536);
    struct Case {
        int64_t start, target;
        bool reloads;
        int64_t windowStart, position;
    };
    // Window of 8192: targets whose sector starts at most 4096 - 512 into it stay in it.
    const Case cases[] = {
        {0, 1000, false, 0, 1000},
        {0, 3584 + 511, false, 0, 4095},
        {0, 4096, true, 4096, 0},
        {0, 40000, true, 39936, 64},
        {8192, 8192 + 700, false, 8192, 700},
        {8192, 100, true, 0, 100}, // before the window start
    };
    for (const auto& c : cases) {
        makeImage(65536);
        CDiskMappingPointer p(fd(), c.start, kWindow, kSector, 0, 0);
        rewrite();
        EXPECT_TRUE(p.MoveTo(c.target));
        EXPECT_EQ(p.m_WindowStart, c.windowStart) << c.target;
        EXPECT_EQ(p.m_Position, c.position) << c.target;
        EXPECT_EQ(p.m_Mark, c.position);
        EXPECT_EQ(p.Available(), kWindow / 2);
        EXPECT_TRUE(views(p, c.target, kWindow / 2, c.reloads ? 0xA5A5A5A5u : 0)) << c.target;
    }
}

TEST_F(WindowFixture, MoveToReloadsWhenThePositionIsPastHalf)
{
    makeImage(65536);
    CDiskMappingPointer p(fd(), 0, kWindow, kSector, 0, 0);
    p.m_Position = kWindow / 2; // a handler stepped the view forward itself
    rewrite();
    EXPECT_TRUE(p.MoveTo(1000));
    EXPECT_EQ(p.m_WindowStart, 512);
    EXPECT_EQ(p.m_Position, 488);
    EXPECT_TRUE(views(p, 1000, 64, 0xA5A5A5A5u));
}

TEST_F(WindowFixture, MoveToPastTheDiskSizeReadsNothing)
{
    makeImage(65536);
    CDiskMappingPointer p(fd(), 0, kWindow, kSector, 0, 0);
    rewrite();
    EXPECT_FALSE(p.MoveTo(65537));
    EXPECT_EQ(p.m_WindowStart, 0);
    EXPECT_EQ(p.m_Position, 65537);
    EXPECT_EQ(p.Available(), 0);
    p.m_Position = 0;
    EXPECT_TRUE(views(p, 0, kWindow)); // the old bytes, untouched
}

TEST_F(WindowFixture, MoveToAtTheDiskEndZeroFillsPastTheImage)
{
    makeImage(10000); // not a whole number of sectors
    CDiskMappingPointer p(fd(), 0, kWindow, kSector, 0, 0);
    ASSERT_TRUE(p.MoveTo(9000));
    EXPECT_EQ(p.m_WindowStart, 8704);
    EXPECT_EQ(p.m_Position, 296);
    EXPECT_TRUE(views(p, 9000, 1000));
    // The previous window's bytes past the image end are gone.
    EXPECT_TRUE(zeros(p.m_Buffer + (10000 - 8704), kWindow - (10000 - 8704)));

    ASSERT_TRUE(p.MoveTo(10000)); // exactly at the end, inside the loaded half: zeros
    EXPECT_EQ(p.m_WindowStart, 8704);
    EXPECT_EQ(p.m_Position, 1296);
    EXPECT_TRUE(zeros(p.m_Buffer + p.m_Position, p.Available()));

    p.m_Position = kWindow / 2;
    ASSERT_TRUE(p.MoveTo(10000)); // reloaded at its sector: the last 272 bytes, then zeros
    EXPECT_EQ(p.m_WindowStart, 9728);
    EXPECT_EQ(p.m_Position, 272);
    EXPECT_TRUE(zeros(p.m_Buffer + 272, kWindow - 272));
}

TEST_F(WindowFixture, SeekFromSavedAndRestoreSaved)
{
    makeImage(65536);
    CDiskMappingPointer p(fd(), 1000, kWindow, kSector, 0, 0);
    ASSERT_TRUE(p.MoveTo(1000));
    save(p);
    std::vector<unsigned char> seen(p.m_Buffer + p.m_Position, p.m_Buffer + p.m_Position + p.SavedAvailable());
    EXPECT_EQ(p.SavedAvailable(), kWindow / 2);

    // Still in the first half of the saved window: nothing happens.
    EXPECT_FALSE(p.SeekFromSaved(100));
    EXPECT_EQ(p.m_WindowStart, 512);
    EXPECT_EQ(p.m_Position, 488);

    // Beyond it the window moves to the target.
    EXPECT_TRUE(p.SeekFromSaved(20000));
    EXPECT_EQ(p.m_WindowStart + p.m_Position, 21000);
    EXPECT_TRUE(views(p, 21000, 64));

    EXPECT_EQ(p.RestoreSaved(), 512);
    EXPECT_EQ(p.m_Position, 488);
    EXPECT_EQ(p.m_Mark, 488);
    EXPECT_EQ(std::memcmp(p.m_Buffer + p.m_Position, seen.data(), seen.size()), 0);
}

TEST_F(WindowFixture, RestoreSavedWithoutAMoveReadsNothing)
{
    makeImage(65536);
    CDiskMappingPointer p(fd(), 0, kWindow, kSector, 0, 0);
    save(p);
    p.m_Position = 300;
    rewrite();
    EXPECT_EQ(p.RestoreSaved(), 0);
    EXPECT_EQ(p.m_Position, 0);
    EXPECT_TRUE(views(p, 0, kWindow));
}

TEST_F(WindowFixture, NextWindowAlternatesHalvesToTheEnd)
{
    makeImage(10000);
    CDiskMappingPointer p(fd(), 100, 4096, kSector, 0, 0);
    unsigned char* base = p.m_DoubleBufferBase;
    ASSERT_EQ(p.m_Buffer, base);

    p.NextWindow();
    EXPECT_EQ(p.m_Buffer, base + 4096);
    EXPECT_EQ(p.m_WindowStart, 4096);
    EXPECT_EQ(p.m_Position, 100);
    EXPECT_TRUE(views(p, 4196, 3996));

    // The last window is short: past the image it reads zeros, not the first window's bytes.
    p.NextWindow();
    EXPECT_EQ(p.m_Buffer, base);
    EXPECT_EQ(p.m_WindowStart, 8192);
    EXPECT_TRUE(views(p, 8292, 10000 - 8292));
    EXPECT_TRUE(zeros(p.m_Buffer + (10000 - 8192), 4096 - (10000 - 8192)));

    p.NextWindow();
    EXPECT_EQ(p.m_Buffer, base + 4096);
    EXPECT_EQ(p.m_WindowStart, 12288);
    EXPECT_TRUE(zeros(p.m_Buffer, 4096));
}

TEST_F(WindowFixture, FirstWindowAtTheImageEnd)
{
    makeImage(10000);
    {
        CDiskMappingPointer p(fd(), 9000, kWindow, kSector, 0, 0);
        EXPECT_EQ(p.m_Error, 0);
        EXPECT_TRUE(views(p, 9000, 1000));
        EXPECT_TRUE(zeros(p.m_Buffer + (10000 - 8704), 2 * kWindow - (10000 - 8704)));
    }
    {
        // Nothing to read is no read failure.
        CDiskMappingPointer p(fd(), 20000, kWindow, kSector, 0, 0);
        EXPECT_EQ(p.m_Error, 0);
        EXPECT_TRUE(zeros(p.m_Buffer, 2 * kWindow));
    }
}

TEST_F(WindowFixture, FailedFirstReadSetsTheErrorFlag)
{
    // A folder opens read-only but refuses reads.
    platform::FileDescriptor dir(platform::openPathReadOnly(m_dir.path()));
    ASSERT_TRUE(dir.valid());
    CDiskMappingPointer p(dir.get(), 0, kWindow, kSector, 0, 0);
    EXPECT_EQ(p.m_Error, -1);
    EXPECT_EQ(p.m_DiskSize, 0);
    EXPECT_TRUE(zeros(p.m_Buffer, 2 * kWindow));
    EXPECT_FALSE(p.MoveTo(1)); // no known size: every later target lies past it
}

TEST_F(WindowFixture, CopyTakesTheWindowWithoutReading)
{
    makeImage(65536);
    CDiskMappingPointer sweep(fd(), 0, kWindow, kSector, 0, 0);
    sweep.NextWindow();
    rewrite();
    CDiskMappingPointer copy(sweep);
    EXPECT_NE(copy.m_Buffer, sweep.m_Buffer);
    EXPECT_EQ(copy.m_Buffer, copy.m_DoubleBufferBase);
    EXPECT_EQ(copy.m_WindowStart, kWindow);
    EXPECT_EQ(copy.m_Fd, sweep.m_Fd);
    EXPECT_EQ(copy.m_HalfToggle, sweep.m_HalfToggle);
    EXPECT_TRUE(views(copy, kWindow, kWindow));
    // The copy moves on its own; the sweep keeps its window.
    ASSERT_TRUE(copy.MoveTo(40000));
    EXPECT_TRUE(views(copy, 40000, 64, 0xA5A5A5A5u));
    EXPECT_TRUE(views(sweep, kWindow, kWindow));
}

// On-demand readers: the same moves as a window reader guarantee the same bytes, but only the
// granules asked for are read, each when it is first asked for.
class OnDemandFixture : public WindowFixture {
protected:
    static constexpr int64_t kBig = 4 * CDiskMappingPointer::kDemandGranule; // a window of four granules
    static constexpr auto kOnDemand = CDiskMappingPointer::Reading::OnDemand;

    // Every viewable byte of the two readers, brought in as the handlers bring them in.
    static bool sameView(const CDiskMappingPointer& window, const CDiskMappingPointer& demand)
    {
        if (window.m_WindowStart + window.m_Position != demand.m_WindowStart + demand.m_Position ||
            window.Available() != demand.Available())
            return false;
        const int64_t n = demand.Available();
        if (n > 0 && demand.Fill(demand.m_Position, n) < n)
            return false;
        return std::memcmp(window.m_Buffer + window.m_Position, demand.m_Buffer + demand.m_Position, size_t(n)) == 0;
    }
};

TEST_F(OnDemandFixture, ShowsWhatAWindowReaderShows)
{
    const int64_t size = 3 * kBig + 1000; // ends inside a sector
    makeImage(size);
    struct Step {
        const char* what;
        int64_t target; // MoveTo target; -1 restores the saved view, -2 steps a window on
    };
    const Step steps[] = {
        {"start", 700},          {"inside the first half", 90000}, {"past the half", 300000},
        {"back before", 1024},   {"near the end", size - 100},     {"at the end", size},
        {"restore", -1},         {"next window", -2},              {"far", 2 * kBig + 4097},
    };
    CDiskMappingPointer window(fd(), 700, kBig, kSector, 0, 0);
    CDiskMappingPointer demand(fd(), 700, kBig, kSector, 0, 0, kOnDemand);
    save(window);
    save(demand);
    for (const Step& step : steps) {
        if (step.target == -1) {
            window.RestoreSaved();
            demand.RestoreSaved();
        } else if (step.target == -2) {
            window.NextWindow();
            demand.NextWindow();
        } else {
            EXPECT_EQ(window.MoveTo(step.target), demand.MoveTo(step.target)) << step.what;
        }
        EXPECT_TRUE(sameView(window, demand)) << step.what;
    }
    EXPECT_FALSE(window.MoveTo(size + 1));
    EXPECT_FALSE(demand.MoveTo(size + 1));
    EXPECT_EQ(window.Available(), demand.Available());
}

TEST_F(OnDemandFixture, PagesGivenBackAtALoadAreReadAgain)
{
    const int64_t window = 2 * CDiskMappingPointer::kDemandKeptBytes;
    makeImage(3 * window);
    CDiskMappingPointer p(fd(), 0, window, kSector, 0, 0, kOnDemand);
    ASSERT_EQ(p.Fill(0, window), window);
    ASSERT_TRUE(p.MoveTo(window + 512)); // past the half: a load, which gives the far pages back
    ASSERT_GE(p.Fill(p.m_Position, p.Available()), p.Available());
    EXPECT_TRUE(views(p, window + 512, p.Available()));
}

TEST_F(OnDemandFixture, ReadsEachGranuleWhenFirstAskedFor)
{
    const int64_t g = CDiskMappingPointer::kDemandGranule;
    makeImage(2 * kBig);
    CDiskMappingPointer p(fd(), 0, kBig, kSector, 0, 0, kOnDemand);
    rewrite(); // the construction read nothing: the first bytes come from the rewritten image
    EXPECT_GE(p.Fill(100, 50), 50);
    EXPECT_EQ(p.Fill(100, 50), g - 100); // what is present from there: the granule read
    EXPECT_TRUE(views(p, 0, g, 0xA5A5A5A5u));
    makeImage(2 * kBig, 0x5A5A5A5Au);
    // The granule already read is kept; the next is read now, from the image as it is now.
    EXPECT_EQ(p.Fill(g - 10, 20), 2 * g - (g - 10));
    EXPECT_TRUE(views(p, 0, g, 0xA5A5A5A5u));
    p.m_Position = g;
    EXPECT_TRUE(views(p, g, g, 0x5A5A5A5Au));
    // A load forgets what was read.
    ASSERT_TRUE(p.MoveTo(3 * g));
    makeImage(2 * kBig);
    p.m_Position = 0;
    EXPECT_EQ(p.Fill(0, 1), g);
    EXPECT_TRUE(views(p, 3 * g, g));
    // Asking past the buffer brings nothing.
    EXPECT_EQ(p.Fill(kBig, 1), 0);
    EXPECT_EQ(p.Fill(-1, 1), 0);
}

TEST_F(OnDemandFixture, ZerosPastTheMediumAndNothingAtConstruction)
{
    makeImage(10000);
    CDiskMappingPointer p(fd(), 9000, kBig, kSector, 0, 0, kOnDemand);
    EXPECT_EQ(p.m_Error, 0);
    ASSERT_TRUE(p.MoveTo(9000));
    ASSERT_GE(p.Fill(p.m_Position, p.Available()), p.Available());
    EXPECT_TRUE(views(p, 9000, 1000));
    EXPECT_TRUE(zeros(p.m_Buffer + p.m_Position + 1000, p.Available() - 1000));
}

TEST_F(OnDemandFixture, CopyTakesWhatWasReadAndReadsTheRestItself)
{
    const int64_t g = CDiskMappingPointer::kDemandGranule;
    makeImage(2 * kBig);
    CDiskMappingPointer p(fd(), 0, kBig, kSector, 0, 0, kOnDemand);
    p.Fill(0, 1);
    rewrite();
    CDiskMappingPointer copy(p);
    EXPECT_EQ(copy.Fill(0, 1), g); // copied, not read again
    EXPECT_TRUE(views(copy, 0, g));
    copy.Fill(g, 1);
    copy.m_Position = g;
    EXPECT_TRUE(views(copy, g, g, 0xA5A5A5A5u));
}

} // namespace
