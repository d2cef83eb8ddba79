#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTableView>
#include <sys/stat.h>

#include "App/NSLanguageText.h"
#include "App/tests/QtTestApp.h"
#include "DiskLib/NSVirtualDiskManage.h"
#include "Preview/NSHexWindow.h"
#include "Preview/NSPerViewWindow.h"
#include "Preview/NSPreViewDocument.h"
#include "Preview/NSPreViewImage.h"
#include "Preview/NSWindowPlaySound.h"
#include "Preview/NSWindowPlayVideo.h"
#include "Results/FileListModel.h"
#include "Results/NSViewControllerRecovery.h"
#include "Results/tests/ResultFixtures.h"
#include "testsupport/TestImages.h"

namespace {

struct PagePreview : ::testing::Test {
    void SetUp() override
    {
        static testsupport::TempDir runtime;
        static bool once = [] {
            ::chmod(runtime.path().c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            NSVirtualDiskManage::shareInstance().CreatePreviewPath();
            return true;
        }();
        (void)once;
        qtTestApp();
        NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
        NSLanguageText::shareInstance().LoadLanguageTextData(0);
        page = std::make_unique<NSViewControllerRecovery>();
    }
    void TearDown() override { page.reset(); }

    // Which windows are open: video, sound, picture, document, Quick Look, hexadecimal.
    std::string open() const
    {
        std::string s;
        s += page->playVideoWindow() ? "V" : "-";
        s += page->playSoundWindow() ? "S" : "-";
        s += page->previewImageWindow() ? "P" : "-";
        s += page->previewDocumentWindow() ? "D" : "-";
        s += page->outlookPreviewWindow() ? "Q" : "-";
        s += NSHexWindow::shareInstance().isVisible() ? "H" : "-";
        return s;
    }
    std::unique_ptr<NSViewControllerRecovery> page;
};

NSFileDataPtr named(const std::string& name)
{
    auto e = std::make_shared<NSFileData>();
    e->FileName = name;
    return e;
}

TEST_F(PagePreview, OneWindowAtATimeChosenByExtension)
{
    const struct {
        const char* name;
        const char* open;
    } cases[] = {{"clip.mp4", "V-----"}, {"song.mp3", "-S----"}, {"photo.jpg", "--P---"}, {"notes.txt", "---D--"},
                 {"list.zip", "---D--"}, {"letter.docx", "----Q-"}, {"clip.mkv", "-----H"}, {"report.pdf", "--P---"}};
    for (const auto& c : cases) {
        page->PreviewEvent(named(c.name));
        EXPECT_EQ(open(), c.open) << c.name;
    }
    // Opening a picture while a video plays stops the video and deletes its copy first.
    page->PreviewEvent(named("clip.mp4"));
    QPointer<NSWindowPlayVideo> video = page->playVideoWindow();
    page->PreviewEvent(named("photo.jpg"));
    EXPECT_FALSE(page->playVideoWindow());
    EXPECT_TRUE(!video || !video->isVisible());
}

TEST_F(PagePreview, AWindowsOwnCloseButtonRunsThePagesCloseOperation)
{
    page->PreviewEvent(named("letter.docx"));
    NSPerViewWindow* quickLook = page->outlookPreviewWindow();
    ASSERT_TRUE(quickLook);
    quickLook->close();
    EXPECT_FALSE(page->outlookPreviewWindow());
    page->PreviewEvent(named("song.mp3"));
    page->playSoundWindow()->close();
    EXPECT_FALSE(page->playSoundWindow());
}

TEST_F(PagePreview, ASecondClickWithin500MsOpensTheSelectedRow)
{
    ResultTrees trees;
    fileFakeResults(trees, 8);
    auto disk = std::make_shared<DiskItem>();
    page->StartSearchFile(disk, 0, {}, 0, 0, 0);
    page->RefreshScanFile(trees.FilePathData, trees.FileTypeData, trees.FileTimeData);
    page->CompleteScanFile();
    const auto& tree = *page->state().tree(ResultPageState::PathTree);
    for (uint32_t i = 0; i < tree.nodes().size(); ++i)
        if (tree.node(i).name == "Pictures")
            page->SelectTreeListEvent(ResultPageState::PathTree, i);
    page->ListButtonEvent();
    const double t0 = 1.7e12;
    page->FileTypeSelectEvent(t0);
    page->FileTypeSelectEvent(t0 + 100);
    EXPECT_EQ(open(), "------") << "no row selected";
    const int rows = page->fileListModel()->rowCount();
    ASSERT_GT(rows, 0);
    page->ShowFileList()->selectRow(0);
    const std::string name = page->fileListModel()->entry(0)->FileName;
    page->FileTypeSelectEvent(t0 + 700); // a new first click
    EXPECT_EQ(open(), "------");
    page->FileTypeSelectEvent(t0 + 900);
    EXPECT_NE(open(), "------") << name;
}

} // namespace
