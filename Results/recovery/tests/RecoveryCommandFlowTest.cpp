// The recover command's codes and paths with fake dialogs: empty selection, a running scan,
// cancelled sheets, the folder checks with their "choose again" loop, a recovery already running,
// the usage report and the finish report.
#include <gtest/gtest.h>

#include <deque>

#include "Results/recovery/RecoveryCommandFlow.h"
#include "Results/recovery/tests/RecoveryTestSupport.h"

namespace {

using namespace recoverytest;
using Verdict = TargetVolumeCheck::Verdict;

struct FakeDialogs : RecoveryDialogs {
    bool pauseAnswer = true;
    bool confirmAnswer = true;
    bool untickFolders = false;
    std::deque<std::optional<std::string>> folders;
    bool continueOnSameVolume = true;
    bool openAnswer = false;
    std::vector<std::string> shown;
    std::vector<Verdict> refusals;
    RecoveryReport finished;

    bool askRecoverWhileScanning() override
    {
        shown.push_back("RecoverWhenScanning");
        return pauseAnswer;
    }
    bool confirmRecovery(uint64_t count, bool& createFolders) override
    {
        shown.push_back("CreateChildFileTitle " + std::to_string(count) + (createFolders ? " on" : " off"));
        if (untickFolders)
            createFolders = false;
        return confirmAnswer;
    }
    std::optional<std::string> chooseTargetFolder() override
    {
        shown.push_back("panel");
        if (folders.empty())
            return std::nullopt;
        auto f = folders.front();
        folders.pop_front();
        return f;
    }
    void refuseTarget(Verdict why) override
    {
        shown.push_back("refused");
        refusals.push_back(why);
    }
    bool warnSameVolume() override
    {
        shown.push_back("SavePathDiskTitle");
        return continueOnSameVolume;
    }
    bool showFinishReport(const RecoveryReport& report) override
    {
        shown.push_back("SavePathTitle");
        finished = report;
        return openAnswer;
    }
    void folderNotOpened(const std::string& folder) override { shown.push_back("OpenFolderFailed " + folder); }
};

struct Harness {
    FakeDialogs dialogs;
    bool scanComplete = true;
    bool scanPaused = false;
    int pauses = 0;
    int reports = 0;
    bool running = false;
    std::vector<RecoveryRequest> started;
    std::vector<std::string> opened;
    bool fileManager = true; // whether a file manager shows folders
    std::map<std::string, Verdict> verdicts;
    RecoveryCommandFlow flow;
    DiskItemPtr disk = std::make_shared<DiskItem>();

    Harness()
        : flow(dialogs, RecoveryCommandFlow::Services{
                            [this] { return scanComplete; },
                            [this] { return scanPaused; },
                            [this] { ++pauses; },
                            [this] { ++reports; },
                            [this] { return running; },
                            [this](RecoveryRequest r) { started.push_back(std::move(r)); },
                            [this](const std::string& f) {
                                opened.push_back(f);
                                return fileManager;
                            },
                            [this](const std::string& f, const DiskItem&) {
                                auto it = verdicts.find(f);
                                return it == verdicts.end() ? Verdict::Fine : it->second;
                            }})
    {
        disk->VolumeKind = "ntfs";
    }
};

std::vector<NSFileDataPtr> twoFiles()
{
    return {deletedEntry("a.jpg", "/x"), deepEntry("F1.png")};
}

TEST(RecoveryCommandFlow, Codes)
{
    struct Case {
        const char* what;
        std::vector<NSFileDataPtr> selection;
        bool scanComplete, scanPaused, pauseAnswer, confirmAnswer;
        std::optional<std::string> folder;
        int64_t code;
        size_t starts;
        int pauses;
        std::vector<std::string> shown;
    } cases[] = {
        {"nothing selected", {}, false, false, true, true, "/out", kRecoveryNothingSelected, 0, 0, {}},
        {"scan running, declined", twoFiles(), false, false, false, true, "/out", kRecoveryScanNotPaused, 0, 0,
         {"RecoverWhenScanning"}},
        {"scan running, paused", twoFiles(), false, false, true, true, "/out", kRecoveryConfirmShown, 1, 1,
         {"RecoverWhenScanning", "CreateChildFileTitle 2 on", "panel"}},
        {"scan paused already", twoFiles(), false, true, false, true, "/out", kRecoveryConfirmShown, 1, 0,
         {"CreateChildFileTitle 2 on", "panel"}},
        {"confirmation cancelled", twoFiles(), true, false, true, false, "/out", kRecoveryConfirmShown, 0, 0,
         {"CreateChildFileTitle 2 on"}},
        {"panel cancelled", twoFiles(), true, false, true, true, std::nullopt, kRecoveryConfirmShown, 0, 0,
         {"CreateChildFileTitle 2 on", "panel"}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.scanComplete = c.scanComplete;
        h.scanPaused = c.scanPaused;
        h.dialogs.pauseAnswer = c.pauseAnswer;
        h.dialogs.confirmAnswer = c.confirmAnswer;
        h.dialogs.folders = {c.folder};
        EXPECT_EQ(h.flow.RecoveryEvent(c.selection, h.disk), c.code) << c.what;
        EXPECT_EQ(h.started.size(), c.starts) << c.what;
        EXPECT_EQ(h.pauses, c.pauses) << c.what;
        EXPECT_EQ(h.dialogs.shown, c.shown) << c.what;
        EXPECT_EQ(h.reports, 1) << c.what; // every press is reported, also an empty or cancelled one
    }
}

TEST(RecoveryCommandFlow, FolderChecksAndChoosingAgain)
{
    Harness h;
    h.verdicts["/ro"] = Verdict::NotWritable;
    h.verdicts["/ntfs"] = Verdict::NtfsNotWritable;
    h.verdicts["/same"] = Verdict::SameVolume;
    h.dialogs.continueOnSameVolume = false;
    h.dialogs.folders = {"/ro", "/ntfs", "/same", "/good"};
    h.dialogs.untickFolders = true;
    EXPECT_EQ(h.flow.RecoveryEvent(twoFiles(), h.disk), kRecoveryConfirmShown);
    EXPECT_EQ(h.dialogs.refusals, (std::vector<Verdict>{Verdict::NotWritable, Verdict::NtfsNotWritable}));
    ASSERT_EQ(h.started.size(), 1u);
    EXPECT_EQ(h.started[0].target, "/good");
    EXPECT_FALSE(h.started[0].createFolders);
    EXPECT_EQ(h.started[0].files.size(), 2u);
    EXPECT_EQ(h.started[0].disk, h.disk);
    // The report stays pending through the retries: one report for the whole command.
    EXPECT_EQ(h.reports, 1);

    Harness k;
    k.verdicts["/same"] = Verdict::SameVolume;
    k.dialogs.folders = {"/same"};
    EXPECT_EQ(k.flow.RecoveryEvent(twoFiles(), k.disk), kRecoveryConfirmShown);
    ASSERT_EQ(k.started.size(), 1u);
    EXPECT_EQ(k.started[0].target, "/same");
    EXPECT_TRUE(k.started[0].createFolders);
}

TEST(RecoveryCommandFlow, ARunningRecoveryIsNotDisturbed)
{
    Harness h;
    h.running = true;
    h.dialogs.folders = {"/out"};
    EXPECT_EQ(h.flow.RecoveryEvent(twoFiles(), h.disk), kRecoveryConfirmShown);
    EXPECT_TRUE(h.started.empty());
    EXPECT_TRUE(h.flow.SaveRecoveryFile("/out", twoFiles(), h.disk));
    EXPECT_TRUE(h.started.empty());
}

TEST(RecoveryCommandFlow, UsageReport)
{
    Harness h;
    h.flow.RecoveryEvent({}, h.disk);
    h.flow.RecoveryEvent({}, h.disk);
    EXPECT_EQ(h.reports, 1); // still pending: no second report
    EXPECT_EQ(h.flow.AddUserActionRecovery("ntfs", {}),
              (std::vector<UsageEvent>{{"NTFS", 1, false, ""}, {"RecoverCount", 0, false, ""}}));
    h.flow.RecoveryEvent({}, h.disk);
    EXPECT_EQ(h.reports, 2);

    std::vector<NSFileDataPtr> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(deepEntry("F" + std::to_string(i) + ".JPG"));
    files.push_back(deletedEntry("a.qqq", "/"));
    files.push_back(deletedEntry("noext", "/"));
    EXPECT_EQ(h.flow.AddUserActionRecovery("msdos", files),
              (std::vector<UsageEvent>{{"MSDOS", 1, false, ""},
                                       {"RecoverCount", 7, false, ""},
                                       {"RecoverFormat", 5, true, ".jpg"},
                                       {"RecoverFormat", 2, true, "unknown"}}));
}

TEST(RecoveryCommandFlow, FinishReportOpensTheFolderOnRequest)
{
    for (bool open : {false, true}) {
        Harness h;
        h.dialogs.openAnswer = open;
        RecoveryReport r;
        r.target = "/out";
        r.failed = 2;
        h.flow.SaveFileFinish(r);
        EXPECT_EQ(h.dialogs.finished.failed, 2u);
        EXPECT_EQ(h.opened, open ? std::vector<std::string>{"/out"} : std::vector<std::string>{});
        EXPECT_EQ(h.dialogs.shown.back(), "SavePathTitle");
    }
    // No file manager to show the folder: the user is told where the files are.
    Harness h;
    h.dialogs.openAnswer = true;
    h.fileManager = false;
    RecoveryReport r;
    r.target = "/out";
    h.flow.SaveFileFinish(r);
    EXPECT_EQ(h.dialogs.shown, (std::vector<std::string>{"SavePathTitle", "OpenFolderFailed /out"}));
}

} // namespace
