#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "App/NSLanguageText.h"
#include "App/ResourcePaths.h"
#include "App/TableRowViews.h"
#include "App/tests/QtTestApp.h"
#include "Results/FileListModel.h"
#include "Results/NSViewControllerRecovery.h"
#include "Results/NSViewOutlineView.h"
#include "Results/ThumbnailListModel.h"
#include "Results/ThumbnailLoader.h"
#include "Results/tests/ResultFixtures.h"

namespace {

struct RecordingDelegate : NSViewControllerRecoveryDelegate {
    int starts = 0, ends = 0;
    void StartSearchFileNotify() override { ++starts; }
    void EndSearchFileNotify() override { ++ends; }
};

struct PageTest : ::testing::Test {
    void SetUp() override
    {
        qtTestApp();
        NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
        NSLanguageText::shareInstance().LoadLanguageTextData(0);
        page = std::make_unique<NSViewControllerRecovery>();
        // No medium in these tests: thumbnails of text files are their names.
        page->setThumbnailReaders([](const DiskItemPtr&) {
            ThumbnailReaders r;
            r.deleted = [](const DeletedFilePtr& f, uint64_t) -> FileBytes {
                return std::vector<uint8_t>(f->FileName.begin(), f->FileName.end());
            };
            r.convert = [](const std::vector<uint8_t>& data, const std::string& ext) -> ThumbnailBytes {
                if (ext != ".txt")
                    return nullptr;
                return std::make_shared<const std::vector<uint8_t>>(data);
            };
            return r;
        });
        page->setDelegate(&delegate);
    }
    void TearDown() override { page.reset(); }

    void start(int64_t mode)
    {
        auto disk = std::make_shared<DiskItem>();
        disk->MediaBlockSize = 512;
        page->StartSearchFile(disk, mode, {}, 0, 0, 0);
    }
    void refresh() { page->RefreshScanFile(trees.FilePathData, trees.FileTypeData, trees.FileTimeData); }
    uint32_t node(int64_t mode, const std::string& name)
    {
        const auto& t = *page->state().tree(mode);
        for (uint32_t i = 0; i < t.nodes().size(); ++i)
            if (t.node(i).name == name)
                return i;
        ADD_FAILURE() << name;
        return 0;
    }

    RecordingDelegate delegate;
    ResultTrees trees;
    std::unique_ptr<NSViewControllerRecovery> page;
};

} // namespace

TEST_F(PageTest, ScanModesChooseTreeButtonsAndPrompt)
{
    struct Case {
        int64_t mode;
        int64_t tree;
        bool pathAndTime, deepSwitch, hint;
    } cases[] = {
        {0, ResultPageState::PathTree, true, true, false},
        {1, ResultPageState::TypeTree, false, false, true},
        {2, ResultPageState::TypeTree, true, false, true},
    };
    for (const auto& c : cases) {
        start(c.mode);
        EXPECT_EQ(page->state().treeMode(), c.tree);
        EXPECT_EQ(!page->PathButton()->isHidden(), c.pathAndTime) << c.mode;
        EXPECT_EQ(!page->TimeButton()->isHidden(), c.pathAndTime) << c.mode;
        EXPECT_EQ(!page->SwitchDeepScanButton()->isHidden(), c.deepSwitch) << c.mode;
        EXPECT_EQ(!page->PreviewPrompt()->isHidden(), c.hint) << c.mode;
        EXPECT_TRUE(page->isThumbnailMode());
    }
    EXPECT_EQ(delegate.starts, 3);
    page->CompleteScanFile();
    EXPECT_EQ(delegate.ends, 1);
}

TEST_F(PageTest, StartPointIsAlignedBeforeTheScanStarts)
{
    int64_t passed = -1;
    page->setScanStarter([&](const NSViewControllerRecovery::ScanStart& s) { passed = s.startPoint; });
    auto disk = std::make_shared<DiskItem>();
    disk->MediaBlockSize = 512;
    page->StartSearchFile(disk, 1, {}, 1000, 0, 0);
    EXPECT_EQ(passed, 512);
    disk->MediaBlockSize = 0;
    page->StartSearchFile(disk, 1, {}, 1000, 0, 0);
    EXPECT_EQ(passed, 512);
    page->StartSearchFile(disk, 1, {}, 0, 0, 0);
    EXPECT_EQ(passed, 0);
}

TEST_F(PageTest, SelectionThroughTreesListAndGrid)
{
    start(0);
    fileFakeResults(trees, 300);
    refresh();
    page->SelectTreeListEvent(ResultPageState::PathTree, node(ResultPageState::PathTree, "Pictures"));
    const int shown = static_cast<int>(page->state().shown().size());
    ASSERT_EQ(shown, 60);
    EXPECT_EQ(page->thumbnailModel()->rowCount(), shown);
    EXPECT_EQ(page->SelecAllButton()->checkState(), Qt::Unchecked);

    // A single file ticked in the list is ticked in the grid and marks its folder mixed.
    NSFileDataPtr first = page->fileListModel()->entry(0);
    page->fileListModel()->setData(page->fileListModel()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(page->state().isSelected(first.get()));
    EXPECT_EQ(page->thumbnailModel()->data(page->thumbnailModel()->index(0), Qt::CheckStateRole).toInt(),
              Qt::Checked);
    EXPECT_EQ(page->state().mark(ResultPageState::PathTree, node(ResultPageState::PathTree, "Pictures")), -1);
    EXPECT_EQ(page->SelecAllButton()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(page->SelecAllNameButton()->checkState(), Qt::PartiallyChecked);

    // Adding it again through its tile keeps it once.
    page->ThumbnailItemAddRecovery(first);
    EXPECT_EQ(page->state().selection().size(), 1u);

    // The grid's select-all box: a mixed box turns on and selects the shown list.
    page->SelecAllButton()->click();
    EXPECT_EQ(page->SelecAllButton()->checkState(), Qt::Checked);
    EXPECT_EQ(page->state().selection().size(), static_cast<size_t>(shown));
    EXPECT_EQ(page->state().mark(ResultPageState::PathTree, node(ResultPageState::PathTree, "Pictures")), 1);
    EXPECT_EQ(page->state().mark(ResultPageState::PathTree, node(ResultPageState::PathTree, "Disk")), -1);
    page->SelecAllButton()->click();
    EXPECT_EQ(page->SelecAllButton()->checkState(), Qt::Unchecked);
    EXPECT_TRUE(page->state().selection().empty());

    // A folder's box: everything below it, shown or not.
    page->SelectStateEvent(ResultPageState::PathTree, node(ResultPageState::PathTree, "ann"), true);
    EXPECT_EQ(page->state().selection().size(), 180u);
    EXPECT_EQ(page->SelecAllButton()->checkState(), Qt::Checked);
}

TEST_F(PageTest, TheVolumeRowAndItsBoxListWhatWasFoundAndEachTreeShowsItsOwnList)
{
    start(0);
    fileFakeResults(trees, 40);
    refresh();
    page->resize(900, 520);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    NSViewOutlineView* path = page->treeView(ResultPageState::PathTree);
    const QModelIndex volume = path->model()->index(0, 0);
    ASSERT_TRUE(volume.isValid());

    // A click on the volume's row: every file found on it, though none lies in its root.
    // The path tree's column is 900 wide: click near the start of the rows' names.
    const auto onName = [&](const QModelIndex& i) { return QPoint(path->visualRect(i).left() + 50, path->visualRect(i).center().y()); };
    QTest::mouseClick(path->viewport(), Qt::LeftButton, {}, onName(volume));
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 40);

    // A folder's row, then the volume's box: the box selects everything and its row lists it.
    const QModelIndex folder = path->model()->index(0, 0, volume);
    path->expand(volume);
    QTest::mouseClick(path->viewport(), Qt::LeftButton, {}, onName(folder));
    EXPECT_LT(page->thumbnailModel()->rowCount(), 40);
    QStyleOptionViewItem option;
    option.initFrom(path);
    option.rect = path->visualRect(volume);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                      QStyleOptionViewItem::HasDisplay;
    const QRect box = path->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, path);
    QTest::mouseClick(path->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(page->state().selection().size(), 40u);
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 40);

    // The tree buttons: each tree shows its own list, the time tree its whole one until a day
    // of it is clicked.
    page->SelectTreeListEvent(ResultPageState::PathTree, node(ResultPageState::PathTree, "Music"));
    const int music = page->thumbnailModel()->rowCount();
    page->TimeButtonEvent();
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 40);
    page->SelectTreeListEvent(ResultPageState::TimeTree, node(ResultPageState::TimeTree, "2020-01-10"));
    const int day = page->thumbnailModel()->rowCount();
    EXPECT_LT(day, 40);
    page->PathButtonEvent();
    EXPECT_EQ(page->thumbnailModel()->rowCount(), music);
    page->TimeButtonEvent();
    EXPECT_EQ(page->thumbnailModel()->rowCount(), day);
}

TEST_F(PageTest, ModeButtonsRowViewsAndPromptBarAreTheirOwnControls)
{
    const auto picture = [](const char* name, bool light) {
        return QImage(QString::fromStdString(imagePath(name, light))).convertToFormat(QImage::Format_ARGB32);
    };
    const auto icon = [](QPushButton* b) {
        return b->icon().pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    start(0);
    page->setLanguage(0);
    page->UpdateViewDarkAqua();
    // The mode shown has its lit picture.
    EXPECT_EQ(icon(page->ThumbnailButton()), picture("v6-Recovery_thumbnail1", true));
    EXPECT_EQ(icon(page->ListButton()), picture("v6-Recovery_list", true));
    page->ListButtonEvent();
    EXPECT_EQ(icon(page->ThumbnailButton()), picture("v6-Recovery_thumbnail", true));
    EXPECT_EQ(icon(page->ListButton()), picture("v6-Recovery_list1", true));
    QPalette dark = QApplication::style()->standardPalette();
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    page->setPalette(dark);
    EXPECT_EQ(icon(page->ListButton()), picture("v6-Recovery_list1", false));

    // The list and the trees draw their selected rows through the row view.
    EXPECT_TRUE(dynamic_cast<BDTableRowView*>(page->ShowFileList()->itemDelegate()));
    for (int64_t mode : {ResultPageState::TypeTree, ResultPageState::PathTree, ResultPageState::TimeTree})
        EXPECT_TRUE(dynamic_cast<BDTableRowView*>(page->treeView(mode)->itemDelegate())) << mode;

    // The prompt bar is drawn by the page, which keeps the switch button 10 from its right end.
    ASSERT_EQ(page->PromptView()->delegate(), page.get());
    page->resize(900, 520);
    page->show();
    page->PromptView()->grab();
    QPushButton* sw = page->SwitchDeepScanButton();
    EXPECT_EQ(page->PromptView()->width() - sw->geometry().right() - 1, 10);
}

TEST_F(PageTest, SelectAllWithNothingShown)
{
    start(0);
    fileFakeResults(trees, 10);
    refresh();
    page->SelecAllButton()->click();
    EXPECT_EQ(page->SelecAllButton()->checkState(), Qt::Unchecked);
    page->ListButtonEvent();
    page->SelecAllNameButton()->click();
    EXPECT_EQ(page->SelecAllNameButton()->checkState(), Qt::Checked); // as the click left it
    EXPECT_TRUE(page->state().selection().empty());
}

TEST_F(PageTest, PromptShowsCountAndSizeInRed)
{
    start(0);
    for (int i = 0; i < 3; ++i)
        trees.fileDeletedEntry(fakeDeleted("p" + std::to_string(i) + ".jpg", "/a", 500000), "Disk");
    refresh();
    page->SelectStateEvent(ResultPageState::PathTree, node(ResultPageState::PathTree, "a"), true);
    EXPECT_EQ(page->nSelectFileAllSize(), 1500000u);
    QString prompt = page->promptText();
    EXPECT_TRUE(prompt.contains("color:#ff0000\">3</span>")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("color:#ff0000\">1.50 MB</span>")) << prompt.toStdString();
}

TEST_F(PageTest, SearchNarrowsTheShownListAndClearingShowsTheTree)
{
    start(0);
    trees.fileDeletedEntry(fakeDeleted("photo.jpg", "/a", 1), "Disk");
    trees.fileDeletedEntry(fakeDeleted("my photo 2.png", "/b", 1), "Disk");
    trees.fileDeletedEntry(fakeDeleted("other.txt", "/b", 1), "Disk");
    refresh();
    page->Search()->setText("JPG");
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 0);
    page->Search()->setText("photo");
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 2);
    EXPECT_EQ(page->fileListModel()->rowCount(), 2);
    page->Search()->setText("");
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 3);
}

TEST_F(PageTest, RefreshWithAClickedNodeReplacesASearchResult)
{
    start(0);
    fileFakeResults(trees, 50);
    refresh();
    page->SelectTreeListEvent(ResultPageState::PathTree, node(ResultPageState::PathTree, "tmp"));
    page->Search()->setText("file 1");
    fileFakeResults(trees, 50, 50);
    refresh();
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 20);
}

TEST_F(PageTest, ClearDataEmptiesThePage)
{
    start(0);
    fileFakeResults(trees, 20);
    refresh();
    page->SelectStateEvent(ResultPageState::TypeTree, node(ResultPageState::TypeTree, "All"), true);
    page->Search()->setText("file");
    page->ClearData();
    EXPECT_TRUE(page->state().selection().empty());
    EXPECT_EQ(page->thumbnailModel()->rowCount(), 0);
    EXPECT_EQ(page->treeView(ResultPageState::PathTree)->model()->rowCount(), 0);
    EXPECT_TRUE(page->Search()->text().isEmpty());
    EXPECT_EQ(page->nSelectFileAllSize(), 0u);
}

TEST_F(PageTest, OpenFoldersStayOpenAcrossRefreshes)
{
    start(0);
    fileFakeResults(trees, 20);
    refresh();
    NSViewOutlineView* view = page->treeView(ResultPageState::PathTree);
    QModelIndex root = view->model()->index(0, 0);
    view->expand(root);
    view->expand(view->model()->index(0, 0, root));
    fileFakeResults(trees, 20, 20);
    refresh();
    root = view->model()->index(0, 0);
    EXPECT_TRUE(view->isExpanded(root));
    EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0, root)));
}

TEST_F(PageTest, ThumbnailsAreMadeForDrawnTilesAndCachedInTheEntry)
{
    start(0);
    fileFakeResults(trees, 300);
    refresh();
    page->SelectTreeListEvent(ResultPageState::TypeTree, node(ResultPageState::TypeTree, ".txt"));
    page->resize(1000, 700);
    page->show();
    QCoreApplication::processEvents();
    page->ShowThumbnailList()->viewport()->repaint();
    page->thumbnailLoader()->waitForIdle();
    int cached = 0;
    for (const auto& f : page->state().shown())
        cached += f->thumbnail ? 1 : 0;
    // Only tiles on screen were read, and they were.
    EXPECT_GT(cached, 0);
    EXPECT_LT(cached, static_cast<int>(page->state().shown().size()));
    const auto& firstTile = *page->state().shown().front();
    ASSERT_TRUE(firstTile.thumbnail);
    EXPECT_EQ(std::string(firstTile.thumbnail->begin(), firstTile.thumbnail->end()), firstTile.FileName);
}

TEST(ThumbnailLoader, AResultForAReusedTileIsNotShownThere)
{
    qtTestApp();
    ResultTrees trees;
    fileFakeResults(trees, 16);
    ResultPageState state;
    state.startScan(0);
    state.refresh(trees.FilePathData, trees.FileTypeData, trees.FileTimeData);
    state.search(".txt");
    ThumbnailListModel model(state);
    model.reload();
    ASSERT_EQ(model.size(), 2);

    std::mutex gate;
    gate.lock();
    ThumbnailLoader loader;
    ThumbnailReaders r;
    r.deleted = [&](const DeletedFilePtr&, uint64_t) -> FileBytes {
        std::lock_guard<std::mutex> wait(gate);
        return std::vector<uint8_t>{'t'};
    };
    r.convert = [](const std::vector<uint8_t>& d, const std::string&) -> ThumbnailBytes {
        return std::make_shared<const std::vector<uint8_t>>(d);
    };
    loader.setReaders(r);
    int repainted = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++repainted; });
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                     [&](const NSFileData* e, int row, quint64 gen) { model.thumbnailArrived(e, row, gen); });
    NSFileDataPtr first = model.entry(0);
    loader.request(first, 0, model.generation());
    loader.request(first, 0, model.generation()); // one job per entry at a time
    EXPECT_EQ(loader.running(), 1);
    // The tile is reused for another list before the job ends.
    state.search("file 1");
    model.reload();
    gate.unlock();
    loader.waitForIdle();
    EXPECT_TRUE(first->thumbnail); // the entry it was made for keeps it
    EXPECT_EQ(repainted, 0);       // but the reused tile does not show it
}

TEST(ThumbnailLoader, WorkersAreBoundedAndCancelledJobsDoNotRead)
{
    qtTestApp();
    ThumbnailLoader loader;
    EXPECT_EQ(loader.maxWorkers(), ThumbnailLoader::kWorkers);
    std::atomic<int> reads{0}, concurrent{0}, most{0};
    std::mutex gate;
    gate.lock();
    ThumbnailReaders r;
    r.deleted = [&](const DeletedFilePtr&, uint64_t) -> FileBytes {
        int now = ++concurrent;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++reads;
        { std::lock_guard<std::mutex> wait(gate); }
        --concurrent;
        return std::vector<uint8_t>{'x'};
    };
    r.convert = [](const std::vector<uint8_t>& d, const std::string&) -> ThumbnailBytes {
        return std::make_shared<const std::vector<uint8_t>>(d);
    };
    loader.setReaders(r);
    std::vector<NSFileDataPtr> entries;
    for (int i = 0; i < 40; ++i) {
        entries.push_back(fakeDeleted("t" + std::to_string(i) + ".txt", "/", 10));
        loader.request(entries.back(), i, 1);
    }
    while (reads.load() < ThumbnailLoader::kWorkers)
        std::this_thread::yield();
    // Everything but the first ten scrolled away.
    std::set<const NSFileData*> keep;
    for (int i = 0; i < 10; ++i)
        keep.insert(entries[i].get());
    loader.cancelUnless([&](const NSFileData* e) { return keep.count(e) != 0; });
    gate.unlock();
    loader.waitForIdle();
    EXPECT_LE(most.load(), ThumbnailLoader::kWorkers);
    EXPECT_LE(reads.load(), 10 + ThumbnailLoader::kWorkers);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(entries[i]->thumbnail) << i;
}

TEST(ThumbnailLoader, PicturesAreScaledTo108)
{
    qtTestApp();
    struct Case {
        int w, h, tw, th;
    } cases[] = {{4000, 3000, 108, 81}, {3000, 4000, 81, 108}, {100, 50, 100, 50}};
    for (const auto& c : cases) {
        QImage source(c.w, c.h, QImage::Format_RGB32);
        source.fill(Qt::blue);
        QByteArray jpeg = ThumbnailLoader::imageThumb(source);
        QImage back = QImage::fromData(jpeg);
        EXPECT_EQ(back.width(), c.tw) << c.w;
        EXPECT_EQ(back.height(), c.th) << c.w;
    }
    EXPECT_TRUE(ThumbnailLoader::imageThumb(QImage()).isEmpty());
}

TEST_F(PageTest, ScreenshotInBothAppearances)
{
    start(0);
    fileFakeResults(trees, 300);
    refresh();
    page->SelectTreeListEvent(ResultPageState::TypeTree, node(ResultPageState::TypeTree, "All"));
    page->SelectStateEvent(ResultPageState::PathTree, node(ResultPageState::PathTree, "Music"), true);
    page->treeView(ResultPageState::PathTree)->expandAll();
    page->setLanguage(0);
    page->resize(1100, 720);
    page->show();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* out = std::getenv("VELMOR_SCREENSHOT_DIR");
    QString folder = out ? QString::fromUtf8(out) : dir.path();
    for (bool dark : {false, true}) {
        QPalette p = QApplication::style()->standardPalette();
        if (dark) {
            p.setColor(QPalette::Window, QColor(40, 40, 42));
            p.setColor(QPalette::WindowText, Qt::white);
            p.setColor(QPalette::Button, QColor(50, 50, 52));
            p.setColor(QPalette::ButtonText, Qt::white);
        }
        page->setPalette(p);
        page->UpdateViewDarkAqua();
        for (int mode = 0; mode < 2; ++mode) {
            if (mode == 0)
                page->ThumbnailButtonEvent();
            else
                page->ListButtonEvent();
            QCoreApplication::processEvents();
            page->grab();
            page->thumbnailLoader()->waitForIdle();
            QImage shot = page->grab().toImage();
            QString file = folder + QString("/result-page-%1-%2.png").arg(dark ? "dark" : "light").arg(mode ? "list" : "grid");
            ASSERT_TRUE(shot.save(file));
            // Not blank: many colours, and the background matches the appearance.
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 7)
                for (int x = 0; x < shot.width(); x += 7)
                    colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 20u) << file.toStdString();
            QPoint inGrid = page->ShowThumbnailList()->mapTo(page.get(), QPoint(2, 2));
            if (mode == 0) {
                EXPECT_EQ(QColor(shot.pixel(inGrid)).lightness() < 128, dark) << file.toStdString();
            }
        }
    }
}

TEST_F(PageTest, LanguageSwitchLeavesTheFileViewsWhiteUntilTheNextAppearanceUpdate)
{
    QPalette dark = QApplication::style()->standardPalette();
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    page->setPalette(dark);
    page->UpdateViewDarkAqua();
    EXPECT_LT(page->ShowThumbnailList()->palette().color(QPalette::Base).lightness(), 128);
    page->setLanguage(0);
    EXPECT_EQ(page->ShowThumbnailList()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(page->ShowFileList()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(page->Search()->placeholderText(), "Search file names");
    page->UpdateViewDarkAqua();
    EXPECT_LT(page->ShowFileList()->palette().color(QPalette::Base).lightness(), 128);
}
