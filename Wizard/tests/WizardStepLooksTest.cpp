// The wizard's steps as the user sees them: the header pictures and titles, the rows' pictures
// and their layout, in both appearances and in the languages whose texts run long or from the
// right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyleFactory>
#include <cstdlib>

#include "App/AppInterfaceHooks.h"
#include "App/Appearance.h"
#include "App/Configuration.h"
#include "App/NSLanguageText.h"
#include "App/ResourcePaths.h"
#include "App/TableRowViews.h"
#include "App/tests/QtTestApp.h"
#include "Wizard/NSRangeSetWindow.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerDiskScanMode.h"
#include "Wizard/NSViewControllerSelectFileType.h"
#include "Wizard/NSViewRecoveryHead.h"
#include "platform/Dispatch.h"
#include "Wizard/tests/WizardFakes.h"
#include "testsupport/TestImages.h"

namespace {

// The settings of this program go to a folder of its own, not the user's.
const testsupport::TempDir& cacheFolder()
{
    static testsupport::TempDir dir;
    return dir;
}
const bool kOwnCache = [] {
    setenv("XDG_CACHE_HOME", cacheFolder().path().c_str(), 1);
    return true;
}();

using wizardtest::FakeSource;
using wizardtest::FakeTable;

QPalette appearance(bool light)
{
    QPalette p = QStyleFactory::create("Fusion")->standardPalette();
    if (!light) {
        p.setColor(QPalette::Window, QColor(45, 46, 48));
        p.setColor(QPalette::WindowText, QColor(230, 230, 230));
        p.setColor(QPalette::Base, QColor(33, 34, 35));
        p.setColor(QPalette::Text, QColor(230, 230, 230));
    }
    return p;
}

QImage picture(const std::string& name, bool light)
{
    return QImage(QString::fromStdString(imagePath(name, light))).convertToFormat(QImage::Format_ARGB32);
}

QImage shown(const QIcon& icon, QSize size)
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage shown(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour the label draws its text in.
QColor textColour(const QLabel* label)
{
    return label->palette().color(label->foregroundRole());
}

class WizardLooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtTestApp();
        Configuration::shareInstance().setLanguage(0);
    }
    // Appearance switches are told to each window here: the application's palette reaches
    // existing windows only once its event loop runs.
    void TearDown() override { Configuration::shareInstance().setLanguage(0); }
    void language(int64_t n) { Configuration::shareInstance().setLanguage(n); }
};

} // namespace

TEST_F(WizardLooks, EveryHeaderPictureTheLanguagesNameIsDrawn)
{
    const std::pair<const char*, const char*> keys[] = {
        {"UI", "SelectDisk2"},
        {"UI", "SelectScanMode1"},
        {"UI", "SelectScanModeImageType"},
        {"DiskScanModeView", "SelectDiskPosImage"},
        {"DiskScanModeView", "SelectScanModeImage"},
        {"DiskScanModeView", "SelectScanFileTypeImage"},
        {"SelectFileTypeView", "SelectDiskPosImage"},
        {"SelectFileTypeView", "ShowScanModeImage"},
        {"SelectFileTypeView", "ShowScanFileTypeImage"}};
    for (int64_t n = 0; n < NSLanguageText::kLanguageCount; ++n) {
        NSLanguageText::shareInstance().LoadLanguageTextData(n);
        for (const auto& [section, key] : keys) {
            const std::string name = NSLanguageText::shareInstance().text(section, key);
            for (bool light : {true, false}) {
                const std::string path = imagePath(name, light);
                SCOPED_TRACE(path);
                EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(240, 40));
                EXPECT_EQ(QImage(QString::fromStdString(path.substr(0, path.size() - 4) + "@2x.png")).size(),
                          QSize(480, 80));
            }
        }
    }
}

TEST_F(WizardLooks, DiskStepShowsItsPicturesAndWholeNames)
{
    FakeTable disks;
    disks.add("sda", "", "Disk")->VolumeName = "Samsung SSD 870 EVO 1TB";
    DiskItemPtr volume0 = disks.add("sda1", "sda", "ntfs");
    volume0->VolumeName = "VELMOR_RECOVERY_DATA_VOLUME";
    volume0->hasMediaFreeSize = true;
    disks.add("sdb", "", "Disk");
    disks.add("sdb1", "sdb", "apfs");
    NSViewCntrollerSelectDisk step(disks);
    step.resize(900, 520);
    step.show();
    step.LoadSelectDiskData();
    QTreeWidget* tree = step.DiskSelectOutlineView();
    QTreeWidgetItem* disk = tree->topLevelItem(0);
    QTreeWidgetItem* volume = disk->child(0);

    // Whole names at the first size: the name column holds the partition's name beside its
    // indentation and picture.
    const int need = tree->indentation() * 2 + 18 + 8 + tree->fontMetrics().horizontalAdvance(volume->text(0));
    EXPECT_GE(tree->header()->sectionSize(0), need);
    EXPECT_EQ(disk->text(3), "--"); // a whole disk has no free size
    EXPECT_EQ(volume->text(3), "0.00 MB");

    // The mark is the drawn picture, on the chosen row only.
    EXPECT_EQ(shown(disk->icon(4), QSize(16, 16)), picture("v6-Disk_select", true));
    EXPECT_TRUE(volume->icon(4).isNull());
    EXPECT_EQ(shown(disk->icon(0), QSize(24, 24)), picture("v6-disk_hd_ico", true));

    // Header: the disk slot lit with a white title, the later slots pale with grey ones.
    WizardStepHeader* header = step.header();
    EXPECT_EQ(header->imageName(WizardStepHeader::DiskSlot), "v6-select_disk");
    EXPECT_EQ(shown(header->image(WizardStepHeader::DiskSlot)), picture("v6-select_disk", true));
    EXPECT_EQ(header->imageName(WizardStepHeader::MiddleSlot), "v6-select_filetype"); // a whole disk: no modes
    EXPECT_FALSE(header->image(WizardStepHeader::LastSlot)->isVisibleTo(&step));
    EXPECT_EQ(textColour(header->title(WizardStepHeader::DiskSlot)), QColor(Qt::white));
    EXPECT_EQ(textColour(header->title(WizardStepHeader::MiddleSlot)), QColor(Qt::gray));
    tree->setCurrentItem(volume);
    EXPECT_EQ(header->imageName(WizardStepHeader::MiddleSlot), "v6-select_scanmode");
    EXPECT_TRUE(header->image(WizardStepHeader::LastSlot)->isVisibleTo(&step));

    // Dark: every picture takes its "_black" form at once, the list its dark panel.
    step.setPalette(appearance(false));
    EXPECT_EQ(shown(disk->icon(0), QSize(24, 24)), picture("v6-disk_hd_ico", false));
    EXPECT_EQ(shown(volume->icon(4), QSize(16, 16)), picture("v6-Disk_select", false));
    EXPECT_EQ(shown(header->image(WizardStepHeader::DiskSlot)), picture("v6-select_disk", false));
    EXPECT_EQ(textColour(header->title(WizardStepHeader::DiskSlot)), QColor(Qt::black));
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(33, 34, 35));
}

TEST_F(WizardLooks, HeaderTitleFontsFollowTheLanguage)
{
    const std::pair<int64_t, std::pair<double, double>> cases[] = {
        {0, {13, 13}}, {3, {11.5, 13}}, {6, {12, 12}}, {9, {11.5, 13}}, {10, {12, 13}}};
    for (const auto& [n, sizes] : cases) {
        language(n);
        NSViewControllerDiskScanMode step;
        EXPECT_DOUBLE_EQ(step.header()->title(WizardStepHeader::DiskSlot)->font().pointSizeF(), sizes.first * 0.75)
            << n;
        EXPECT_DOUBLE_EQ(step.header()->title(WizardStepHeader::MiddleSlot)->font().pointSizeF(),
                         sizes.second * 0.75)
            << n;
    }
}

TEST_F(WizardLooks, ScanModeRowsLineUpInEveryLanguage)
{
    for (int64_t n : {0, 5, 7}) {
        language(n);
        NSViewControllerDiskScanMode step;
        step.resize(900, 520);
        step.show();
        step.reloadData("ntfs");
        ASSERT_EQ(step.cells().size(), 3u) << n;
        // One place for the names and one for the times, right of the longest name.
        int timeX = step.cells()[0]->ScanTimeText->x();
        for (DiskScanModeCell* cell : step.cells()) {
            EXPECT_EQ(cell->ScanName->x(), 45);
            EXPECT_EQ(cell->ScanTimeText->x(), timeX);
            EXPECT_GE(timeX, 180);
            EXPECT_GT(timeX, cell->nameEnd()) << n << " " << cell->ScanName->text().toStdString();
            EXPECT_TRUE(cell->ScanText->alignment() & (n == 7 ? Qt::AlignRight : Qt::AlignLeft)) << n;
        }
        // The chosen mode is the selected row, in the blue row view.
        EXPECT_EQ(step.SelectScanModeView()->currentRow(), 0);
        EXPECT_TRUE(dynamic_cast<BDTableRowBlueView*>(step.SelectScanModeView()->itemDelegate()));
        step.SelectScanModeEvent(1);
        EXPECT_EQ(step.SelectScanModeView()->currentRow(), 1);
        EXPECT_EQ(step.getScanMode(), 1);
    }
}

TEST_F(WizardLooks, ScanModeTextsStandOnTheirRowsInBothAppearances)
{
    NSViewControllerDiskScanMode step;
    step.reloadData("ntfs");
    const auto colours = [&] {
        std::vector<QColor> c;
        for (DiskScanModeCell* cell : step.cells())
            c.push_back(textColour(cell->ScanName));
        return c;
    };
    EXPECT_EQ(colours(), (std::vector<QColor>{Qt::white, Qt::black, Qt::black}));
    EXPECT_EQ(step.header()->imageName(WizardStepHeader::MiddleSlot), "v6-select_scanmode_current");
    step.setPalette(appearance(false));
    EXPECT_EQ(colours(), (std::vector<QColor>{Qt::black, Qt::white, Qt::white}));
    EXPECT_EQ(shown(step.header()->image(WizardStepHeader::MiddleSlot)),
              picture("v6-select_scanmode_current", false));
}

TEST_F(WizardLooks, FileTypeStepShowsTheCategoryPicturesAndTexts)
{
    NSViewControllerSelectFileType step;
    step.resize(900, 520);
    step.show();
    const std::pair<std::string, std::string> rows[] = {
        {"", "v6-all_filetype"},          {"IMAGE", "v6-image_filetype"}, {"DOCUMENT", "v6-document_filetype"},
        {"EMAIL", "v6-package_filetype"}, {"AUDIO", "v6-Audio_filetype"}, {"VIDEO", "v6-video_filetype"},
        {"OTHER", "v6-other_filetype"}};
    for (const auto& [key, icon] : rows) {
        EXPECT_EQ(shown(step.row(key).icon), picture(icon, true)) << key;
        EXPECT_FALSE(step.row(key).text->text().isEmpty()) << key;
        EXPECT_FALSE(step.row(key).title->text().isEmpty()) << key;
    }
    EXPECT_EQ(step.row("IMAGE").text->text(), "Pictures");
    EXPECT_EQ(step.row("IMAGE").title->text(), "JPG, PNG, GIF, RAW, PSD ...");
    // The range button keeps 10 points to the right edge.
    const QRect range = step.RangeBt()->geometry();
    EXPECT_EQ(step.width() - range.right() - 1, 10);
    // The header with the mode step shown, then skipped.
    step.ShowNextImage(false);
    EXPECT_EQ(step.header()->imageName(WizardStepHeader::MiddleSlot), "v6-select_scanmode_current");
    EXPECT_TRUE(step.header()->image(WizardStepHeader::LastSlot)->isVisibleTo(&step));
    step.ShowNextImage(true);
    EXPECT_EQ(step.header()->imageName(WizardStepHeader::MiddleSlot), "v6-select_filetype_current");
    EXPECT_FALSE(step.header()->image(WizardStepHeader::LastSlot)->isVisibleTo(&step));

    step.setPalette(appearance(false));
    for (const auto& [key, icon] : rows)
        EXPECT_EQ(shown(step.row(key).icon), picture(icon, false)) << key;
    EXPECT_EQ(textColour(step.header()->title(WizardStepHeader::DiskSlot)), QColor(Qt::black));

    // Language 7 reads the six descriptions from the right; the All row keeps its side.
    language(7);
    step.setLanguage(7);
    EXPECT_TRUE(step.row("VIDEO").title->alignment() & Qt::AlignRight);
    EXPECT_FALSE(step.row("").title->alignment() & Qt::AlignRight);
}

TEST_F(WizardLooks, RangeDialogIsTheTwoThumbSliderOverTheBar)
{
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    range.setLanguage();
    range.ShowData(2000000000000LL);
    EXPECT_EQ(range.SizeSlider()->fLeftValue(), 0);
    EXPECT_EQ(range.SizeSlider()->fRightValue(), 100);
    EXPECT_EQ(range.EndPoint()->text(), "2000.00 GB");
    // A thumb moved by a fraction of a percent moves the start by less than a whole percent.
    range.SizeSlider()->block()(0.25f, 100.f);
    EXPECT_EQ(range.StartLeng(), 5000000000LL);
    EXPECT_EQ(range.OKBt()->text(), "OK");
    EXPECT_EQ(range.CancelBt()->text(), "Cancel");
    EXPECT_EQ(range.NavigationBackground()->imageName(), "v6-bottom_background");
    range.setPalette(appearance(false));
    EXPECT_EQ(range.NavigationBackground()->imageName(), "v6-bottom_background_black");
    range.setPalette(appearance(true));
    range.CancelBtEvent();
}

TEST_F(WizardLooks, ScanHeaderDrawsItsBarTextsAndButtonsByAppearance)
{
    platform::ManualQueue queue;
    platform::setMainQueue(&queue);
    AppInterfaceHooks texts;
    platform::setHooks(&texts);
    struct Restore {
        ~Restore()
        {
            platform::setMainQueue(nullptr);
            platform::setHooks(nullptr);
        }
    } restore;
    auto own = std::make_unique<FakeSource>();
    FakeSource* source = own.get();
    NSViewRecoveryHead head(std::move(own));
    head.core().setRecordWriter([](const std::string&, const ScanResumeRecord&) { return true; });
    head.resize(800, 37);
    auto disk = std::make_shared<DiskItem>();
    disk->VolumeName = "Card";
    head.core().StartSearchFile(disk, 0, {"IMAGE"}, 0, 0, 0, std::nullopt);
    source->delegate->scanProgress(25, 100, "");
    queue.runPending();
    // The bar is the progress view, a quarter of the header wide.
    EXPECT_EQ(head.pNSProgressBlueColorView()->width(), 200);
    EXPECT_EQ(textColour(head.ScanningText()), QColor(0, 156, 255));
    EXPECT_EQ(textColour(head.ScanTimeText()), QColor(Qt::gray));
    EXPECT_EQ(shown(head.PauseBt()->icon(), QSize(27, 27)), picture("ScanPause", true));
    EXPECT_EQ(shown(head.StopBt()->icon(), QSize(27, 27)), picture("ScanStop", true));
    EXPECT_TRUE(head.PauseBt()->text().isEmpty());
    // A paused scan says so.
    head.core().Pause();
    EXPECT_EQ(head.ScanTimeText()->text(), "Scan paused");
    EXPECT_EQ(shown(head.StartBt()->icon(), QSize(27, 27)), picture("ScanStart", true));
    // The appearance switches: white texts and the dark pictures at once.
    head.setPalette(appearance(false));
    EXPECT_EQ(textColour(head.ScanningText()), QColor(Qt::white));
    EXPECT_EQ(textColour(head.ScanTimeText()), QColor(Qt::white));
    EXPECT_EQ(shown(head.StartBt()->icon(), QSize(27, 27)), picture("ScanStart", false));
    EXPECT_EQ(shown(head.StopBt()->icon(), QSize(27, 27)), picture("ScanStop", false));
    head.core().StopConfirmed();
    source->delegate->scanComplete();
    queue.runPending();
}
