// Draws every screen of the program into PNG files: the first-run guide, the main window at each
// of its steps with its menus, the result page, the recovery window and the sheets, in the light
// and the dark appearance and in the languages asked for, from made-up disks and results, so the
// screens can be looked over without a medium. Runs on the offscreen platform.
// Usage: velmor_screens output-folder [language numbers...]   (default: 0 1 7)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <atomic>
#include <map>
#include <thread>

#include "AppInterfaceHooks.h"
#include "Appearance.h"
#include "ApplicationNames.h"
#include "Configuration.h"
#include "Fonts.h"
#include "App/shell/AppDelegate.h"
#include "App/shell/AppServices.h"
#include "App/shell/NSMainView.h"
#include "App/shell/ViewController.h"
#include "Results/NSRecvoeryFileWindow.h"
#include "Results/RecoveryCommand.h"
#include "Wizard/NSRangeSetWindow.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerDiskScanMode.h"
#include "Wizard/NSViewControllerScanFile.h"
#include "Wizard/NSViewControllerSelectFileType.h"
#include "Wizard/NSViewRecoveryHead.h"
#include "Wizard/core/FileCategories.h"
#include "Wizard/tests/WizardFakes.h"

namespace {

using wizardtest::FakeSource;
using wizardtest::FakeTable;

// The menus need the start-up's partner for nothing but their commands, which are not run here.
struct NoServices : AppServices {
    void activate() override {}
    void SetDomainName(const std::string&) override {}
    void SetOS(const std::string&) override {}
    void SetAppId(int32_t) override {}
    void SetVersion(const std::string&) override {}
    void SetChannelCode(const std::string&) override {}
    void SetMachineCode(const std::string&) override {}
    void SetReportKey(const std::string&) override {}
    bool ProductAction(int32_t, bool) override { return false; }
    bool EventAction(bool) override { return false; }
    void CreatePreviewPath() override {}
    void DeleteVirtualDisk() override {}
    void DeletePreviewPath() override {}
    void redirectNSlogToDocumentFolder() override {}
    void log(const std::string&) override {}
    void detection() override {}
    bool stopRunningThreads(std::chrono::milliseconds) override { return true; }
    void openUrl(const QUrl&) override {}
    void launchWithRights(const std::vector<std::string>&, std::function<void(const platform::LaunchResult&)>) override {}
    void exitRun(int) override {}
};

// Writers that report progress and never finish, so the window stays in its running state until
// released.
struct SlowWriters : RecoveryWriters {
    RecoverFileDataSource* source;
    std::atomic<bool>* release;
    SlowWriters(RecoverFileDataSource* s, std::atomic<bool>* r) : source(s), release(r) {}
    bool wait(const std::string& name)
    {
        source->RecoverProgress(1000, 400, name);
        while (!*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
    bool writeDeleted(const DeletedFilePtr& f, const DiskItemPtr&, int, const std::string&, int&) override
    {
        return wait(f->FileName);
    }
    bool writeDeep(const DeepScanFilePtr&, const std::string& n, int, const std::string&, int&) override
    {
        return wait(n);
    }
};

void settle(int ms = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QPalette darkPalette()
{
    QPalette p = QStyleFactory::create("Fusion")->standardPalette();
    const QColor window(45, 46, 48), base(33, 34, 35), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(60, 62, 65));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    return p;
}

class Shooter {
public:
    explicit Shooter(QString folder) : m_folder(std::move(folder)) {}
    void prefix(const QString& p) { m_prefix = p; }
    void shoot(QWidget* w, const QString& name)
    {
        settle();
        const QString file = m_folder + '/' + m_prefix + '-' + name + ".png";
        if (!w->grab().save(file))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    // The next modal box that opens is drawn and then closed by its first button (or rejected).
    void shootNextModal(const QString& name, int button = -1)
    {
        QTimer::singleShot(200, [this, name, button] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            shoot(w, name);
            if (auto* box = qobject_cast<QMessageBox*>(w); box && button >= 0 && button < box->buttons().size())
                box->buttons().at(button)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        });
    }

private:
    QString m_folder;
    QString m_prefix;
};

void fileResults(FakeSource& source)
{
    const char* names[] = {"IMG_20200108_101512.jpg", "holiday map.png", "Quarterly report 2019 final version.docx",
                           "notes.txt", "song.mp3", "clip.mov", "invoice-0042.pdf", "backup.zip",
                           "IMG_20200210_090000.jpg", "budget.xlsx", "slides.pptx", "readme"};
    const char* folders[] = {"/DCIM/100CANON", "/Documents/Work", "/Documents", "/Music", "/", ""};
    const char* times[] = {"2020-1-10 10:15:12", "2020-2-8 09:00:00", "2019-12-31 23:59:59", "2020-01-09 08:00:00"};
    for (int i = 0; i < 36; ++i) {
        auto f = std::make_shared<DeletedFile>();
        f->FileName = names[i % 12];
        f->Path = folders[i % 6];
        f->WriteTime = times[i % 4];
        f->FileSize = 1000 + 733 * static_cast<uint64_t>(i) * i;
        source.delegate->addDeletedFile(f);
    }
}

void shootLanguage(Shooter& shot, FakeTable& disks, AppDelegate& menus, int64_t language)
{
    menus.setLanguage(language);
    {
        GuideWindow guide(Configuration::shareInstance());
        guide.show();
        shot.shoot(&guide, "0-guide");
    }
    auto sourceOwner = std::make_unique<FakeSource>();
    FakeSource* source = sourceOwner.get();
    auto* window = new MainWindow(std::make_unique<ViewController>(disks, std::move(sourceOwner)));
    menus.installMenus(window->menuBar());
    ViewController* vc = window->content();
    window->resize(ViewController::kWidth, ViewController::kHeight + window->menuBar()->sizeHint().height());
    window->show();
    vc->diskStep()->LoadSelectDiskData();
    shot.shoot(window, "1-disk");
    QTreeWidget* tree = vc->diskStep()->DiskSelectOutlineView();
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    shot.shoot(window, "1-disk-partition");
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menu->hide();
    int menuNumber = 0;
    for (QAction* top : window->menuBar()->actions()) {
        if (!top->menu() || !top->isVisible())
            continue;
        QMenu* menu = top->menu();
        menu->popup(window->mapToGlobal(window->menuBar()->actionGeometry(top).bottomLeft()));
        shot.shoot(menu, QStringLiteral("1-menu-%1").arg(++menuNumber));
        menu->hide();
    }
    disks.items["sdb1"]->isSIP = true;
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    vc->NextButtonEvent();
    if (QWidget* sheet = QApplication::activeModalWidget()) {
        shot.shoot(sheet, "1-protection-sheet");
        sheet->close();
    }
    disks.items["sdb1"]->isSIP = false;
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    vc->NextButtonEvent();
    shot.shoot(window, "2-mode");
    vc->scanModeStep()->SelectScanModeEvent(1);
    shot.shoot(window, "2-mode-deep");
    vc->NextButtonEvent();
    shot.shoot(window, "3-types");
    vc->fileTypeStep()->box("IMAGE")->click();
    vc->fileTypeStep()->RangeBtEvent();
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    range.SizeSlider()->Load(0, 100, 80, 12);
    range.sliderChanged(12.0f, 80.0f);
    shot.shoot(&range, "4-range");
    range.CancelBtEvent();
    // The older scanning page, which the frame keeps as its fourth step.
    vc->ShowScanFileView();
    vc->scanFileStep()->scanProgress(10, 40, "/Documents/Work");
    vc->scanFileStep()->UpdataSearchProgress();
    shot.shoot(window, "4-scanning-page");
    vc->StopScanButtonEvent();
    vc->BackHomeButtonEvent();
    vc->BackHomeButtonEvent();
    vc->scanModeStep()->SelectScanModeEvent(0);
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    source->delegate->scanProgress(40, 100, "/Documents");
    fileResults(*source);
    vc->head()->core().DeletedScanRefresh();
    settle();
    vc->resultPage()->SelectTreeListEvent(ResultPageState::PathTree, 0); // the volume's row
    for (int i = 0; i < 3; ++i)
        vc->head()->core().SearchTime();
    shot.shoot(window, "5-results-running");
    vc->head()->core().Pause();
    shot.shoot(window, "5-results-paused");
    vc->head()->core().StartBtEvent();
    source->delegate->scanComplete();
    settle(100);
    vc->resultPage()->ListButtonEvent();
    vc->resultPage()->SelecAllNameButton()->click();
    shot.shoot(window, "6-results-list");
    vc->resultPage()->TimeButtonEvent();
    shot.shoot(window, "6-results-time");

    std::atomic<bool> release{false};
    NSRecvoeryFileWindow& recovery = NSRecvoeryFileWindow::shareInstance();
    recovery.setDelegate(&RecoveryCommand::shareInstance());
    recovery.setWritersFactory([&release](RecoverFileDataSource* s) { return std::make_shared<SlowWriters>(s, &release); });
    std::vector<NSFileDataPtr> files = vc->resultPage()->state().selection().list();
    files.resize(std::min<size_t>(files.size(), 5));
    const QString target = QDir::tempPath() + "/velmor-screens-target";
    QDir().mkpath(target);
    recovery.StartRecoveryFile(files, target.toStdString(), false, window, vc->chosenDisk());
    settle(200);
    shot.shoot(&recovery, "7-recovery-running");
    shot.shootNextModal("8-finish-report", 1);
    QTimer::singleShot(150, [&recovery, &shot] { shot.shoot(&recovery, "7-recovery-final"); });
    release = true;
    settle(800);

    shot.shootNextModal("9-confirm", 1);
    vc->RecoveryButtonEvent();
    settle(100);
    delete window;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmor_screens output-folder [language numbers...]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString cache = QDir::tempPath() + "/velmor-screens-cache";
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    QApplication app(argc, argv);
    setApplicationNames();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    installInterfaceHooks();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    std::vector<int64_t> languages;
    for (int i = 2; i < argc; ++i)
        languages.push_back(std::atoll(argv[i]));
    if (languages.empty())
        languages = {0, 1, 7};

    // Disks of a made-up machine: a name, a size and, for volumes, the free space.
    FakeTable disks;
    const struct {
        const char *bsd, *parent, *kind, *name;
        uint64_t size;
        int64_t free; // -1: none known
    } made[] = {{"sda", "", "Disk", "Samsung SSD 870 EVO 1TB", 1000204886016ULL, -1},
                {"sda1", "sda", "ntfs", "VELMOR_RECOVERY_DATA_VOLUME", 512110190592ULL, 203450000000LL},
                {"sda2", "sda", "exfat", "Photos", 488090000000ULL, 0},
                {"sdb", "", "Disk", "SanDisk Cruzer Blade", 31914983424ULL, -1},
                {"sdb1", "sdb", "msdos", "CAMERA", 31913000000ULL, 1}};
    for (const auto& m : made) {
        DiskItemPtr d = disks.add(m.bsd, m.parent, m.kind);
        d->VolumeName = d->MediaName = m.name;
        d->MediaByteSize = m.size;
        d->hasMediaFreeSize = m.free >= 0;
        d->MediaFreeSize = m.free >= 0 ? static_cast<uint64_t>(m.free) : 0;
    }
    disks.items["sdb1"]->VolumeType = "MS-DOS (FAT32)";

    NoServices services;
    applyLanguageFonts(Configuration::shareInstance().getLanguage());
    AppDelegate menus(Configuration::shareInstance(), services);
    Shooter shot(folder);
    const QPalette light = QApplication::style()->standardPalette();
    for (int64_t language : languages) {
        for (int dark = 0; dark < 2; ++dark) {
            QApplication::setPalette(dark ? darkPalette() : light);
            shot.prefix(QStringLiteral("%1-%2").arg(QString::fromStdString(NSLanguageText::languageCode(language)),
                                                      dark ? "dark" : "light"));
            shootLanguage(shot, disks, menus, language);
        }
    }
    return 0;
}
