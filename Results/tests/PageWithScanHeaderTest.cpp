#include <gtest/gtest.h>

#include <memory>

#include "App/tests/QtTestApp.h"
#include "Results/NSViewControllerRecovery.h"
#include "Results/NSViewOutlineView.h"
#include "Wizard/core/FileCategories.h"
#include "Wizard/core/RecoveryHeadController.h"
#include "platform/Dispatch.h"

namespace {

struct QuietSource : ScanSource {
    DeletedFileDelegate* delegate = nullptr;
    int starts = 0;
    void setDiskItem(DiskItemPtr) override {}
    void setDelegate(DeletedFileDelegate* d) override { delegate = d; }
    void setDeepScanDelegate(SuperRecoverDelegate*) override {}
    void start(const std::string&, bool, const std::string&) override { ++starts; }
    void formattedScan() override {}
    void deepScan(const std::string&, const std::vector<std::string>&, int64_t, int64_t, int64_t) override {}
    void stop() override {}
    void Pause() override {}
    void Start() override {}
};

struct QuietView : RecoveryHeadView {
    void displayChanged(const RecoveryHeadDisplay&) override {}
    void showAlert(const std::string&, const std::string&, std::function<void()> then) override { then(); }
    void offerRestart() override {}
};

} // namespace

TEST(PageWithScanHeader, TheHeaderStartsTheScanAndHandsTheTreesOver)
{
    qtTestApp();
    platform::ManualQueue mainQueue;
    platform::setMainQueue(&mainQueue);
    struct Restore {
        ~Restore() { platform::setMainQueue(nullptr); }
    } restore;
    auto sourceOwner = std::make_unique<QuietSource>();
    QuietSource* source = sourceOwner.get();
    QuietView view;
    RecoveryHeadController head(std::move(sourceOwner), &view);
    head.setRecordWriter([](const std::string&, const ScanResumeRecord&) { return true; });
    NSViewControllerRecovery page;
    page.setScanHeader(nullptr, &head);
    auto disk = std::make_shared<DiskItem>();
    disk->VolumeName = "Card";
    disk->MediaBlockSize = 512;
    page.StartSearchFile(disk, 0, FileCategoryNames(), 0, 0, 0);
    EXPECT_EQ(source->starts, 1);
    ASSERT_NE(source->delegate, nullptr);
    for (const char* name : {"a.jpg", "b.jpg", "c.txt"}) {
        auto f = std::make_shared<DeletedFile>();
        f->FileName = name;
        f->Path = "/DCIM";
        f->WriteTime = "2023-01-02 08:00:00";
        f->FileSize = 10;
        source->delegate->addDeletedFile(f);
    }
    head.DeletedScanRefresh();
    mainQueue.runPending();
    ASSERT_TRUE(page.state().tree(ResultPageState::TypeTree));
    EXPECT_EQ(page.state().tree(ResultPageState::TypeTree)->files().size(), 3u);
    EXPECT_EQ(page.treeView(ResultPageState::PathTree)->model()->rowCount(), 1);
}
