// The recovery loop with a fake writer into a real temporary folder: where every entry lands,
// free names, folders made from the records, names that try to leave the folder, links planted
// in it, stop and the counts of the report.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "Results/recovery/RecoveryJob.h"
#include "Results/recovery/RecoveryThread.h"
#include "Results/recovery/tests/RecoveryTestSupport.h"
#include "testsupport/TestImages.h"

namespace {

using namespace recoverytest;

bool exists(const std::string& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

struct Outcome {
    std::shared_ptr<FakeWriters> writers = std::make_shared<FakeWriters>();
    RecoveryReport report;
};

Outcome recover(const std::string& target, std::vector<NSFileDataPtr> files, bool createFolders,
            std::function<int(size_t)> onWrite = nullptr)
{
    Outcome r;
    r.writers->onWrite = std::move(onWrite);
    RecoveryJob job(RecoveryRequest{std::move(files), target, createFolders, nullptr}, r.writers);
    r.report = job.run();
    return r;
}

TEST(RecoveryJob, WhereEachEntryLands)
{
    struct Case {
        const char* what;
        std::vector<NSFileDataPtr> files;
        bool createFolders;
        std::vector<std::string> paths; // below the target, in order
    } cases[] = {
        {"flat, one name three times",
         {deepEntry("photo.JPG"), deletedEntry("photo.JPG", "/a"), deletedEntry("photo.JPG", "/b")},
         false,
         {"photo.JPG", "photo(1).jpg", "photo(2).jpg"}},
        {"former folders", {deletedEntry("r.txt", "/Users/a/Docs")}, true, {"Users/a/Docs/r.txt"}},
        {"root and empty paths", {deletedEntry("x", "/"), deletedEntry("y", "")}, true, {"x", "y"}},
        {"same name in the same folder is numbered",
         {deletedEntry("n.txt", "/d"), deletedEntry("n.txt", "/d")},
         true,
         {"d/n.txt", "d/n(1).txt"}},
        {"type folders", {deepEntry("F0000001.jpg"), deepEntry("F0000002.xyz")}, true,
         {"jpg/F0000001.jpg", "unknown/F0000002.xyz"}},
        {"deep hits numbered in their type folder", {deepEntry("F1.png"), deepEntry("F1.png")}, true,
         {"png/F1.png", "png/F1(1).png"}},
        {"dot-dot names and folders stay inside",
         {deletedEntry("..", "/../../etc"), deletedEntry("../../evil", "/./x/../y")},
         true,
         {"__/__/etc/__", "_/x/__/y/..:..:evil"}},
        {"a file took a folder's name first: the folder gets a free name and keeps its files",
         {deletedEntry("_", "/"), deletedEntry("in.txt", "/."), deletedEntry("in2.txt", "/./."),
          deletedEntry("\xEF\xBF\xBD", "/"), deletedEntry("lone.txt", "/\xEF\xBF\xBD")},
         true,
         {"_", "_(1)/in.txt", "_(1)/_/in2.txt", "\xEF\xBF\xBD", "\xEF\xBF\xBD(1)/lone.txt"}},
        {"slash in a name becomes a colon, flat", {deletedEntry("a/b.txt", "/"), deepEntry("../up.jpg")}, false,
         {"a:b.txt", "..:up.jpg"}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const Outcome r = recover(dir.path(), c.files, c.createFolders);
        EXPECT_EQ(r.report.written, c.paths.size()) << c.what;
        EXPECT_EQ(r.report.failed, 0u) << c.what;
        for (size_t i = 0; i < c.paths.size(); ++i)
            EXPECT_TRUE(exists(dir.file(c.paths[i]))) << c.what << ": " << c.paths[i];
    }
}

TEST(RecoveryJob, AnExistingFileKeepsItsBytes)
{
    for (bool createFolders : {false, true}) {
        testsupport::TempDir dir;
        ::mkdir(dir.file("d").c_str(), 0755);
        const std::string existing = createFolders ? dir.file("d/keep.txt") : dir.file("keep.txt");
        { std::ofstream(existing) << "mine"; }
        const Outcome r = recover(dir.path(), {deletedEntry("keep.txt", "/d")}, createFolders);
        EXPECT_EQ(readAll(existing), "mine");
        EXPECT_EQ(r.report.written, 1u);
        EXPECT_EQ(readAll(createFolders ? dir.file("d/keep(1).txt") : dir.file("keep(1).txt")), "keep.txt");
    }
}

TEST(RecoveryJob, LinksPlantedInTheTargetAreNotFollowed)
{
    testsupport::TempDir dir, outside;
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("Users").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("victim.jpg").c_str(), dir.file("victim.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("jpg").c_str()), 0);
    const Outcome r = recover(dir.path(),
                          {deletedEntry("a.txt", "/Users/me"), deletedEntry("victim.jpg", "/"), deepEntry("F1.jpg")},
                          true);
    EXPECT_FALSE(exists(outside.file("me")));
    EXPECT_FALSE(exists(outside.file("victim.jpg")));
    EXPECT_FALSE(exists(outside.file("F1.jpg")));
    EXPECT_EQ(readAll(dir.file("victim(1).jpg")), "victim.jpg");
    // A former folder whose name a link took gets a free name; the type folder that is a link
    // is refused: that entry fails, the others go on.
    EXPECT_EQ(readAll(dir.file("Users(1)/me/a.txt")), "a.txt");
    EXPECT_EQ(r.report.written, 2u);
    EXPECT_EQ(r.report.failed, 1u);
    EXPECT_EQ(r.report.handled, 3u);
}

TEST(RecoveryJob, AFolderThatCannotBeMadeSkipsOnlyItsEntries)
{
    testsupport::TempDir dir;
    { std::ofstream(dir.file("jpg")) << "a file where the type folder would go"; }
    const Outcome r = recover(dir.path(), {deepEntry("F1.jpg"), deletedEntry("d.txt", "/x"), deepEntry("F2.png")}, true);
    EXPECT_EQ(r.writers->calls, 2u);
    EXPECT_EQ(r.report.handled, 3u);
    EXPECT_EQ(r.report.written, 2u);
    EXPECT_EQ(r.report.failed, 1u);
    EXPECT_TRUE(exists(dir.file("x/d.txt")));
    EXPECT_TRUE(exists(dir.file("png/F2.png")));
}

TEST(RecoveryJob, StopTakesEffectAtTheNextFile)
{
    testsupport::TempDir dir;
    auto writers = std::make_shared<FakeWriters>();
    RecoveryJob* jobPtr = nullptr;
    writers->onWrite = [&](size_t i) {
        if (i == 1)
            jobPtr->requestStop();
        return 0;
    };
    RecoveryJob job(RecoveryRequest{{deepEntry("1.jpg"), deepEntry("2.jpg"), deepEntry("3.jpg"), deepEntry("4.jpg")},
                                    dir.path(), false, nullptr},
                    writers);
    jobPtr = &job;
    const RecoveryReport report = job.run();
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.handled, 2u);
    EXPECT_EQ(report.written, 2u);
    EXPECT_EQ(report.total, 4u);
    EXPECT_TRUE(exists(dir.file("2.jpg")));
    EXPECT_FALSE(exists(dir.file("3.jpg")));
}

TEST(RecoveryJob, CountsAndAFullDisk)
{
    struct Case {
        const char* what;
        std::function<int(size_t)> onWrite;
        uint64_t handled, written, failed;
        bool diskFull;
        uint64_t notRecovered; // what the finish report counts as not recovered
    } cases[] = {
        {"all written", nullptr, 4, 4, 0, false, 0},
        {"a read fails", [](size_t i) { return i == 1 ? EIO : 0; }, 4, 3, 1, false, 1},
        {"the disk fills at the third", [](size_t i) { return i == 2 ? ENOSPC : 0; }, 3, 2, 1, true, 2},
        {"quota", [](size_t i) { return i == 0 ? EDQUOT : 0; }, 1, 0, 1, true, 4},
        {"the target cannot be written", [](size_t) { return EROFS; }, 4, 0, 4, false, 4},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const Outcome r = recover(dir.path(), {deepEntry("1.jpg"), deepEntry("2.jpg"), deepEntry("3.jpg"), deepEntry("4.jpg")},
                              false, c.onWrite);
        EXPECT_EQ(r.report.handled, c.handled) << c.what;
        EXPECT_EQ(r.report.written, c.written) << c.what;
        EXPECT_EQ(r.report.failed, c.failed) << c.what;
        EXPECT_EQ(r.report.diskFull, c.diskFull) << c.what;
        EXPECT_EQ(r.report.notRecovered(), c.notRecovered) << c.what;
        EXPECT_FALSE(r.report.stopped) << c.what;
    }
}

TEST(RecoveryJob, AMissingTargetWritesNothing)
{
    testsupport::TempDir dir;
    const Outcome r = recover(dir.file("gone"), {deepEntry("1.jpg")}, false);
    EXPECT_TRUE(r.report.targetMissing);
    EXPECT_EQ(r.report.handled, 0u);
    EXPECT_EQ(r.writers->calls, 0u);
}

} // namespace

namespace {

TEST(RecoveryThread, OneAtATimeAndStoppedAtQuitWithinTheWait)
{
    testsupport::TempDir dir;
    auto writers = std::make_shared<recoverytest::FakeWriters>();
    std::atomic<bool> release{false};
    writers->onWrite = [&](size_t) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    std::vector<NSFileDataPtr> files;
    for (int i = 0; i < 50; ++i)
        files.push_back(recoverytest::deepEntry(std::to_string(i) + ".jpg"));
    RecoveryThread thread;
    std::atomic<int> finishes{0};
    auto job = std::make_shared<RecoveryJob>(RecoveryRequest{files, dir.path(), false, nullptr}, writers);
    ASSERT_TRUE(thread.start(job, [&](const RecoveryReport&) { ++finishes; }));
    EXPECT_TRUE(thread.running());
    EXPECT_FALSE(thread.start(job, nullptr));
    thread.stop();
    release = true;
    EXPECT_TRUE(thread.stopAndWait(std::chrono::seconds(10)));
    EXPECT_FALSE(thread.running());
    EXPECT_EQ(finishes, 0); // at quit nothing is reported any more
    EXPECT_LE(job->handled(), 1u);

    // A finished run reports once and lets the next one start.
    auto next = std::make_shared<RecoveryJob>(RecoveryRequest{{recoverytest::deepEntry("x.jpg")}, dir.path(), false,
                                                              nullptr},
                                              std::make_shared<recoverytest::FakeWriters>());
    std::promise<RecoveryReport> done;
    ASSERT_TRUE(thread.start(next, [&](const RecoveryReport& r) { done.set_value(r); }));
    EXPECT_EQ(done.get_future().get().written, 1u);
}

} // namespace
