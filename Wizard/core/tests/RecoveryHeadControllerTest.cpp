#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Wizard/core/RecoveryHeadController.h"
#include "platform/Dispatch.h"
#include "platform/InterfaceHooks.h"

namespace {

struct TextHooks : platform::RecordingHooks {
    std::string languageText(const std::string& section, const std::string& key) override
    {
        if (key == "ScanTimeText2")
            return "%@:%@:%@";
        if (key == "ScanProgressText")
            return "%2$.02f%1$@";
        if (key == "RecoveryText2")
            return "%@ %@ %@ %@ %lld";
        return key;
    }
};

struct FakeSource : ScanSource {
    std::vector<std::string> calls;
    std::vector<std::string> deepTypes;
    int64_t deepStart = -1, deepEnd = -1, deepOffset = -1;
    DeletedFileDelegate* delegate = nullptr;
    SuperRecoverDelegate* deep = nullptr;
    bool paused = false;
    void setDiskItem(DiskItemPtr) override { calls.push_back("setDiskItem"); }
    void setDelegate(DeletedFileDelegate* d) override { delegate = d; }
    void setDeepScanDelegate(SuperRecoverDelegate* d) override { deep = d; }
    void start(const std::string&, bool, const std::string&) override { calls.push_back("start"); }
    void formattedScan() override { calls.push_back("formattedScan"); }
    void deepScan(const std::string&, const std::vector<std::string>& types, int64_t s, int64_t e, int64_t o) override
    {
        calls.push_back("deepScan");
        deepTypes = types;
        deepStart = s;
        deepEnd = e;
        deepOffset = o;
    }
    void stop() override { calls.push_back("stop"); }
    void Pause() override { paused = true; }
    void Start() override { paused = false; }
    size_t count(const std::string& c) const { return std::count(calls.begin(), calls.end(), c); }
};

struct FakeView : RecoveryHeadView {
    std::vector<std::string> alerts;
    int restartOffers = 0;
    bool answerAlerts = true;
    void displayChanged(const RecoveryHeadDisplay&) override {}
    void showAlert(const std::string& informative, const std::string&, std::function<void()> then) override
    {
        alerts.push_back(informative);
        if (answerAlerts)
            then();
    }
    void offerRestart() override { ++restartOffers; }
};

struct FakePage : NSViewRecoveryHeadDelegate {
    int refreshes = 0;
    int completes = 0;
    uint64_t lastSeen = 0;
    void RefreshScanFile(TreeRoots& path, TreeRoots& type, TreeRoots& time) override
    {
        ++refreshes;
        // Reads the whole tree as a result page would, under the header's lock.
        lastSeen = 0;
        for (const auto& r : type)
            lastSeen += r->subtreeFileCount();
        (void)path;
        (void)time;
    }
    void CompleteScanFile() override { ++completes; }
};

DiskItemPtr testDisk(const std::string& volumeName = "Photos")
{
    auto d = std::make_shared<DiskItem>();
    d->BsdName = "sdb1";
    d->VolumeKind = "ntfs";
    d->VolumeName = volumeName;
    d->MediaName = "USB Stick";
    d->MediaByteSize = 16000000000ull;
    d->VolumePath = "file:///media/photos/";
    return d;
}

DeletedFilePtr deleted(const std::string& name, const std::string& path, const std::string& time = "2024-05-01 10:00:00")
{
    auto f = std::make_shared<DeletedFile>();
    f->FileName = name;
    f->Path = path;
    f->WriteTime = time;
    f->FileSize = 10;
    return f;
}

DeepScanFilePtr hit(const std::string& ext, uint64_t base = 0, uint64_t offset = 0)
{
    auto h = std::make_shared<DeepScanFile>();
    h->Extname = ext;
    h->Base = base;
    h->Offset = offset;
    h->FileSize = 4096;
    h->VolumeName = "/dev/sdb";
    return h;
}

const NSTreeListFile* child(const NSTreeListFile& node, const std::string& name)
{
    for (const auto& c : node.NextData())
        if (c->Name() == name)
            return c.get();
    return nullptr;
}

class RecoveryHeadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setMainQueue(&queue);
        platform::setHooks(&hooks);
        auto s = std::make_unique<FakeSource>();
        source = s.get();
        head = std::make_unique<RecoveryHeadController>(std::move(s), &view);
        head->setDelegate(&page);
        head->setRefreshPause(std::chrono::milliseconds(5));
        head->setRecordPathFor([](const std::string& m) { return "/records/" + SafeRecordFileName(m); });
        head->setRecordWriter([this](const std::string& path, const ScanResumeRecord& r) {
            writes.emplace_back(path, r);
            return true;
        });
    }
    void TearDown() override
    {
        head.reset();
        platform::setMainQueue(nullptr);
        platform::setHooks(nullptr);
    }
    void start(int64_t mode, std::vector<std::string> cats = FileCategoryNames(),
               std::optional<ScanResumeRecord> record = std::nullopt)
    {
        head->StartSearchFile(testDisk(), mode, cats, 0, 0, 0, record);
    }
    std::vector<std::string> names(const TreeRoots& roots)
    {
        std::vector<std::string> out;
        for (const auto& r : roots)
            for (const auto& f : r->AllFile())
                out.push_back(f->FileName);
        return out;
    }

    platform::ManualQueue queue;
    TextHooks hooks;
    FakeView view;
    FakePage page;
    FakeSource* source = nullptr;
    std::unique_ptr<RecoveryHeadController> head;
    std::vector<std::pair<std::string, ScanResumeRecord>> writes;
};

TEST_F(RecoveryHeadTest, DeletedFilesFillThreeTreesWithRootsUnknownFolderAndDates)
{
    start(0);
    EXPECT_EQ(source->count("start"), 1u);
    EXPECT_TRUE(head->display().refreshTimer);
    source->delegate->addDeletedFile(deleted("photo.JPG", "/DCIM/100"));
    source->delegate->addDeletedFile(deleted("notes.txt", "", "2023-01-02 08:00:00"));
    EXPECT_EQ(head->ScanFileNum(), 2);
    head->withTrees([&](TreeRoots& path, TreeRoots& type, TreeRoots& time) {
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0]->Name(), "Photos");
        EXPECT_EQ(path[0]->ico(), "v6-treepath_disk.png");
        EXPECT_NE(child(*path[0], "Unknown"), nullptr);
        ASSERT_EQ(type.size(), 1u);
        EXPECT_EQ(type[0]->Name(), "All");
        EXPECT_NE(child(*type[0], ".jpg"), nullptr);
        ASSERT_EQ(time.size(), 1u);
        EXPECT_EQ(time[0]->Name(), "All Time");
        EXPECT_NE(child(*time[0], "2024-05-01"), nullptr);
        EXPECT_NE(child(*time[0], "2023-01-02"), nullptr);
    });
}

TEST_F(RecoveryHeadTest, TwoDeletedFilesOnAVolumeWithoutNameShareOneRoot)
{
    head->StartSearchFile(testDisk(""), 0, FileCategoryNames(), 0, 0, 0, std::nullopt);
    source->delegate->addDeletedFile(deleted("a.jpg", "/x"));
    source->delegate->addDeletedFile(deleted("b.jpg", "/y"));
    head->withTrees([](TreeRoots& path, TreeRoots&, TreeRoots&) {
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0]->Name(), "");
    });
}

TEST_F(RecoveryHeadTest, DeepHitsAreNumberedAcrossTypesIntoTheTypeTreeOnly)
{
    start(1, {"IMAGE"});
    EXPECT_EQ(source->count("deepScan"), 1u);
    EXPECT_FALSE(source->deepTypes.empty());
    source->deep->deepScanFile(hit("jpg"));
    source->deep->deepScanFile(hit("JPG")); // ".JPG" is not among the chosen extensions
    source->deep->deepScanFile(hit("png"));
    source->deep->deepScanFile(hit("jpg"));
    EXPECT_EQ(head->ScanFileNum(), 3);
    head->withTrees([&](TreeRoots& path, TreeRoots& type, TreeRoots& time) {
        EXPECT_TRUE(path.empty());
        EXPECT_TRUE(time.empty());
        ASSERT_EQ(type.size(), 1u);
        auto n = names(type);
        std::sort(n.begin(), n.end());
        EXPECT_EQ(n, (std::vector<std::string>{"F0000001.jpg", "F0000002.png", "F0000003.jpg"}));
    });
}

TEST_F(RecoveryHeadTest, DeletedFileSuffixIsLowerCasedForTheFilter)
{
    start(0, {"IMAGE"});
    source->delegate->addDeletedFile(deleted("photo.JPG", "/a"));
    source->delegate->addDeletedFile(deleted("song.mp3", "/a"));
    EXPECT_EQ(head->ScanFileNum(), 1);
}

TEST_F(RecoveryHeadTest, RefreshOnlyWhenFilesWereAdded)
{
    start(0);
    head->DeletedScanRefresh();
    queue.runPending();
    EXPECT_EQ(page.refreshes, 0);
    source->delegate->addDeletedFile(deleted("a.jpg", "/a"));
    head->DeletedScanRefresh();
    head->DeletedScanRefresh();
    queue.runPending();
    EXPECT_EQ(page.refreshes, 1);
    EXPECT_EQ(head->AddScanFileNum(), 1);
    head->DeletedScanRefresh();
    queue.runPending();
    EXPECT_EQ(page.refreshes, 1);
}

TEST_F(RecoveryHeadTest, FormattedScanReachesThePageOnlyAtItsEnd)
{
    start(2);
    EXPECT_EQ(source->count("formattedScan"), 1u);
    EXPECT_FALSE(head->display().refreshTimer);
    source->delegate->addDeletedFile(deleted("a.jpg", "/a"));
    queue.runPending();
    EXPECT_EQ(page.refreshes, 0);
    source->delegate->scanComplete();
    queue.runPending();
    EXPECT_EQ(page.refreshes, 1);
    EXPECT_EQ(page.completes, 1);
}

TEST_F(RecoveryHeadTest, ProgressUpdatesAreCoalesced)
{
    start(0);
    for (int i = 0; i < 1000; ++i)
        source->delegate->scanProgress(i, 2000, "/dir");
    EXPECT_EQ(queue.pending(), 1u);
    queue.runPending();
    EXPECT_DOUBLE_EQ(head->display().barFraction, 999.0 / 2000.0);
    EXPECT_EQ(head->display().progressText, "49.95%");
    source->delegate->scanProgress(0, 0, "/dir");
    queue.runPending();
    EXPECT_EQ(head->display().progressText, "0.00%");
    EXPECT_EQ(head->display().barFraction, 0);
}

TEST_F(RecoveryHeadTest, RemainingTimeFollowsProgressAndStandsStillWhilePaused)
{
    start(0);
    head->SearchTime();
    EXPECT_EQ(head->display().timeText, "00:00:00"); // no report yet
    source->delegate->scanProgress(20, 100, "");
    for (int i = 1; i < 30; ++i)
        head->SearchTime();
    EXPECT_EQ(head->display().timeText, "00:02:00"); // 30 s at 20 %: 120 s left
    // Paused: the header says so, and the count stands still (a tick changes nothing).
    head->Pause();
    EXPECT_EQ(head->display().timeText, "ScanPausedText");
    head->SearchTime();
    EXPECT_EQ(head->display().timeText, "ScanPausedText");
    source->delegate->scanProgress(20, 100, "");
    head->StartBtEvent();
    head->SearchTime();
    EXPECT_EQ(head->display().timeText, "00:02:04"); // 31 s at 20 %
    source->delegate->scanProgress(100, 100, "");
    head->StartBtEvent();
    head->SearchTime();
    EXPECT_EQ(head->display().timeText, "00:00:00");
}

TEST_F(RecoveryHeadTest, PauseResumeStopButtons)
{
    start(0);
    const RecoveryHeadDisplay& d = head->display();
    EXPECT_TRUE(d.pauseVisible && d.stopVisible && !d.startVisible);
    EXPECT_FALSE(head->isScanComplete());

    head->Pause();
    EXPECT_TRUE(source->paused);
    EXPECT_TRUE(d.startVisible && !d.pauseVisible && d.stopVisible);

    head->StartBtEvent();
    EXPECT_FALSE(source->paused);
    EXPECT_TRUE(!d.startVisible && d.pauseVisible && d.stopVisible);

    head->Pause();
    head->StopConfirmed();
    EXPECT_EQ(source->count("stop"), 1u);
    EXPECT_FALSE(source->paused) << "a stop while paused must leave no pause behind";
    source->delegate->scanComplete();
    queue.runPending();
    EXPECT_TRUE(head->isScanComplete());
    EXPECT_FALSE(d.startVisible || d.pauseVisible || d.stopVisible || d.scanningTextVisible);
    EXPECT_FALSE(d.searchTimer || d.refreshTimer);
    EXPECT_EQ(page.completes, 1);
    EXPECT_EQ(d.timeText, "Photos NTFS 0.00 16.00 0");
}

TEST_F(RecoveryHeadTest, SwitchWhileRunningWaitsForTheOldScanAndIgnoresItsLateCallbacks)
{
    start(0);
    source->delegate->addDeletedFile(deleted("a.jpg", "/a"));
    head->Pause();
    head->SwitchDeepScan();
    EXPECT_EQ(source->count("stop"), 1u);
    EXPECT_FALSE(source->paused);
    EXPECT_EQ(head->display().progressText, "0.00%");
    EXPECT_EQ(source->count("deepScan"), 0u);
    source->delegate->addDeletedFile(deleted("late.jpg", "/a"));
    source->delegate->scanProgress(50, 100, "");
    EXPECT_EQ(queue.pending(), 0u);
    source->delegate->scanComplete();
    queue.runPending();
    EXPECT_EQ(source->count("deepScan"), 1u);
    EXPECT_EQ(source->deepStart, 0);
    EXPECT_EQ(source->deepEnd, 0);
    EXPECT_EQ(source->deepOffset, 0);
    EXPECT_FALSE(head->isScanComplete());
    EXPECT_EQ(page.completes, 0);
    EXPECT_FALSE(head->resumeRecord().has_value()) << "the switched scan keeps no resume record";
    head->withTrees([](TreeRoots& p, TreeRoots& t, TreeRoots& m) { EXPECT_TRUE(p.empty() && t.empty() && m.empty()); });

    // A second completion of the stopped scan must not end the running deep scan.
    source->delegate->scanComplete();
    queue.runPending();
    EXPECT_FALSE(head->isScanComplete());
    EXPECT_EQ(source->count("deepScan"), 1u);
    EXPECT_EQ(page.completes, 0);

    source->deep->deepScanFile(hit("jpg"));
    source->deep->deepScanRefresh();
    source->deep->deepScanDiskComplete();
    queue.runPending();
    EXPECT_TRUE(head->isScanComplete());
    EXPECT_EQ(page.completes, 1);
}

TEST_F(RecoveryHeadTest, SwitchAfterAbortAndLateCompletionStartsOneDeepScan)
{
    start(0);
    source->delegate->Abort();
    queue.runPending();
    ASSERT_EQ(view.alerts, (std::vector<std::string>{"DiskScanLogError"}));
    EXPECT_EQ(page.completes, 1);
    head->SwitchDeepScan();
    queue.runPending();
    EXPECT_EQ(source->count("deepScan"), 1u);
    source->delegate->scanComplete(); // the aborted scanner's own completion, after the switch
    queue.runPending();
    EXPECT_EQ(source->count("deepScan"), 1u);
    EXPECT_FALSE(head->isScanComplete());
}

TEST_F(RecoveryHeadTest, SwitchAfterFinishedScanStartsAtOnce)
{
    start(0);
    source->delegate->addDeletedFile(deleted("a.jpg", "/a"));
    source->delegate->scanComplete();
    queue.runPending();
    EXPECT_EQ(page.completes, 1);
    head->SwitchDeepScan();
    EXPECT_EQ(source->count("stop"), 0u);
    queue.runPending();
    EXPECT_EQ(source->count("deepScan"), 1u);
    EXPECT_EQ(head->ScanFileNum(), 0);
    EXPECT_TRUE(writes.empty());
}

TEST_F(RecoveryHeadTest, DeepErrorWithoutRootOffersRestart)
{
    head->setRootCheck([] { return false; });
    start(1);
    source->deep->deepError();
    queue.runPending();
    EXPECT_TRUE(head->isScanComplete());
    EXPECT_EQ(view.restartOffers, 1);
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_EQ(page.completes, 1);
}

TEST_F(RecoveryHeadTest, DeepErrorAsRootShowsReadErrorThenReports)
{
    int reports = 0;
    head->setRootCheck([] { return true; });
    head->setErrorReport([&] { ++reports; });
    start(1);
    source->deep->deepError();
    queue.runPending();
    EXPECT_EQ(view.restartOffers, 0);
    EXPECT_EQ(view.alerts, (std::vector<std::string>{"ReadDataErr"}));
    EXPECT_EQ(reports, 1);
}

TEST_F(RecoveryHeadTest, ClearDataDuringScanRejectsLaterFiles)
{
    start(0);
    source->delegate->addDeletedFile(deleted("a.jpg", "/a"));
    head->ClearData();
    source->delegate->addDeletedFile(deleted("b.jpg", "/a"));
    EXPECT_EQ(head->ScanFileNum(), 1);
    head->withTrees([](TreeRoots& p, TreeRoots&, TreeRoots&) { EXPECT_TRUE(p.empty()); });
}

TEST_F(RecoveryHeadTest, ImportTitleShowsSummaryAndCompletesOnce)
{
    head->ImportScanTitle(testDisk(), 0, 25);
    EXPECT_EQ(head->display().timeText, "Photos NTFS 0.00 16.00 25");
    EXPECT_FALSE(head->display().pauseVisible || head->display().stopVisible || head->display().startVisible);
    EXPECT_EQ(page.completes, 1);
}

TEST_F(RecoveryHeadTest, ResumeRecordKeepsHitsAndTheLastFullyFiledPosition)
{
    start(1, FileCategoryNames());
    EXPECT_EQ(head->resumeRecordPath(), "/records/USB Stick");
    auto r = head->resumeRecord();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->DiskInfo.at("RecoveryType"), "E_Scan_Depth");
    EXPECT_EQ(r->DiskInfo.count("ScanCurrentPost"), 0u);

    // Window one: progress, two hits, refresh.
    source->deep->deepScanBytes(1000, 10000, 0);
    source->deep->deepScanFile(hit("jpg", 0, 10));
    source->deep->deepScanFile(hit("png", 0, 500));
    source->deep->deepScanRefresh();
    // Window two has been searched up to 2000 but its hits are not reported yet.
    source->deep->deepScanBytes(2000, 10000, 2);
    queue.runPending();
    EXPECT_TRUE(head->display().recordTimer);
    r = head->resumeRecord();
    EXPECT_EQ(r->DiskInfo.at("ScanCurrentPost"), "1000");
    ASSERT_EQ(r->ScanData.size(), 2u);
    EXPECT_EQ(r->ScanData[0].at("FileName"), "F0000001.jpg");
    EXPECT_EQ(r->ScanData[1].at("Offset"), "500");
    EXPECT_EQ(r->ScanData[1].at("Extname"), "png");
    // A save continues from the same place: the hits of window two are not filed yet.
    EXPECT_EQ(head->getScanCurrentPost(), 2000u);
    EXPECT_EQ(head->getScanResumePost(), 1000u);

    head->SaveScanRecordTimerEvent();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, "/records/USB Stick");
    EXPECT_EQ(writes[0].second.ScanData.size(), 2u);
    EXPECT_FALSE(head->display().recordTimer);
}

TEST_F(RecoveryHeadTest, AdoptedRecordIsWrittenAtOnceAndCountsOn)
{
    ScanResumeRecord old = NewScanResumeRecord(*testDisk(), 1, {"IMAGE"});
    for (int i = 0; i < 120; ++i)
        old.ScanData.push_back({{"Type", "DeepScanFile"}, {"FileName", "x"}});
    start(1, {"IMAGE"}, old);
    EXPECT_EQ(head->ScanFileNum(), 120);
    ASSERT_EQ(writes.size(), 1u);
    source->deep->deepScanFile(hit("jpg"));
    EXPECT_EQ(head->resumeRecord()->ScanData.size(), 121u);
}

// A continued deep scan goes on filling the imported trees. It starts a little before the end of
// the last window it had finished, so it meets hits it has listed already: they stay single.
TEST_F(RecoveryHeadTest, ContinuedScanFillsTheImportedTreesWithoutListingAHitTwice)
{
    ResultTrees imported;
    ScanResumeRecord record = NewScanResumeRecord(*testDisk(), 1, {"IMAGE"});
    for (uint64_t at : {4096u, 8192u}) {
        auto e = std::make_shared<NSFileData>();
        e->_DeepScanFile = hit("jpg", 0, at);
        imported.fileDeepEntry(e, ".jpg");
        record.ScanData.push_back(ScanRecordEntry(*e));
    }
    head->StartSearchFile(testDisk(), 1, {"IMAGE"}, 0, 0, 8192, record);
    EXPECT_EQ(source->deepOffset, 8192);
    // Filed before the imported trees are handed over.
    source->deep->deepScanFile(hit("png", 0, 12288));
    head->ImportScanFile({}, imported.FileTypeData, {});
    source->deep->deepScanFile(hit("jpg", 0, 8192));
    source->deep->deepScanFile(hit("jpg", 4096, 4096)); // the same start, seen from another window
    source->deep->deepScanFile(hit("jpg", 0, 16384));
    queue.runPending();
    EXPECT_GE(page.refreshes, 1);
    EXPECT_EQ(head->ScanFileNum(), 4);
    head->withTrees([&](TreeRoots&, TreeRoots& type, TreeRoots&) {
        auto n = names(type);
        std::sort(n.begin(), n.end());
        EXPECT_EQ(n, (std::vector<std::string>{"F0000001.jpg", "F0000002.jpg", "F0000003.png", "F0000004.jpg"}));
    });
    EXPECT_EQ(head->resumeRecord()->ScanData.size(), 4u);
}

TEST_F(RecoveryHeadTest, ScansOtherThanDeepKeepNoRecord)
{
    start(0);
    EXPECT_FALSE(head->resumeRecord().has_value());
    source->delegate->scanProgress(10, 100, "");
    queue.runPending();
    EXPECT_FALSE(head->display().recordTimer);
}

TEST_F(RecoveryHeadTest, DeepScanStoppedBeforeProgressWritesNothing)
{
    start(1);
    source->deep->deepScanDiskComplete();
    queue.runPending();
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(head->display().recordTimer);
}

TEST_F(RecoveryHeadTest, FailedRecordWriteIsLoggedAndScanGoesOn)
{
    head->setRecordWriter([](const std::string&, const ScanResumeRecord&) { return false; });
    start(1);
    source->deep->deepScanBytes(10, 100, 0);
    queue.runPending();
    testing::internal::CaptureStdout();
    head->SaveScanRecordTimerEvent();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("写入扫描记录异常失败"), std::string::npos);
    EXPECT_FALSE(head->isScanComplete());
}

// The scan thread files while the main thread keeps handing the trees to the page.
TEST_F(RecoveryHeadTest, ScanThreadFilingWhileMainThreadRefreshes)
{
    constexpr int kRecords = 200000;
    start(0);
    std::atomic<bool> done{false};
    std::thread scan([&] {
        for (int i = 0; i < kRecords; ++i) {
            source->delegate->addDeletedFile(deleted("f" + std::to_string(i % 5000) + ".jpg",
                                                     "/d" + std::to_string(i % 37)));
            if (i % 1000 == 0)
                source->delegate->scanProgress(i, kRecords, "");
        }
        source->delegate->scanComplete();
        done = true;
    });
    while (!done) {
        head->DeletedScanRefresh();
        queue.runPending();
    }
    scan.join();
    queue.runPending();
    EXPECT_EQ(head->ScanFileNum(), kRecords);
    EXPECT_EQ(page.lastSeen, static_cast<uint64_t>(kRecords));
    EXPECT_GE(page.refreshes, 1);
    EXPECT_EQ(page.completes, 1);
}

} // namespace
