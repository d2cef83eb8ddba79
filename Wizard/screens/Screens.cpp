// Draws every screen of the wizard, the result page and the recovery window into PNG files, in
// the light and the dark appearance and in the languages asked for, from made-up disks and
// results, so the screens can be looked over without a medium. Runs on the offscreen platform.
// Usage: velmor_screens output-folder [language numbers...]   (default: 0 5 7)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <atomic>
#include <map>
#include <thread>

#include "AppInterfaceHooks.h"
#include "Appearance.h"
#include "ApplicationNames.h"
#include "Configuration.h"
#include "Results/NSRecvoeryFileWindow.h"
#include "Results/RecoveryCommand.h"
#include "Wizard/NSRangeSetWindow.h"
#include "Wizard/NSViewControllerScanFile.h"
#include "Wizard/WizardHost.h"
#include "Wizard/core/FileCategories.h"
#include "Wizard/tests/WizardFakes.h"

namespace {

using wizardtest::FakeSource;
using wizardtest::FakeTable;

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

void shootLanguage(Shooter& shot, FakeTable& disks, int64_t language)
{
    Configuration::shareInstance().setLanguage(language);
    auto sourceOwner = std::make_unique<FakeSource>();
    FakeSource* source = sourceOwner.get();
    auto* host = new WizardHost(disks, std::move(sourceOwner));
    host->resize(900, 600);
    host->show();
    host->diskStep()->LoadSelectDiskData();
    shot.shoot(host, "1-disk");
    QTreeWidget* tree = host->diskStep()->DiskSelectOutlineView();
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    shot.shoot(host, "1-disk-partition");
    host->Next();
    shot.shoot(host, "2-mode");
    host->scanModeStep()->SelectScanModeEvent(1);
    shot.shoot(host, "2-mode-deep");
    host->Next();
    shot.shoot(host, "3-types");
    host->fileTypeStep()->box("IMAGE")->click();
    host->fileTypeStep()->RangeBtEvent();
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    range.SizeSlider()->Load(0, 100, 80, 12);
    range.sliderChanged(12.0f, 80.0f);
    shot.shoot(&range, "4-range");
    range.CancelBtEvent();
    host->Back();
    host->scanModeStep()->SelectScanModeEvent(0);
    host->Next();
    host->Scan();
    source->delegate->scanProgress(40, 100, "/Documents");
    fileResults(*source);
    host->head()->core().DeletedScanRefresh();
    settle();
    host->resultPage()->SelectTreeListEvent(ResultPageState::PathTree, 0); // the volume's row
    for (int i = 0; i < 3; ++i)
        host->head()->core().SearchTime();
    shot.shoot(host, "5-results-running");
    host->head()->core().Pause();
    shot.shoot(host, "5-results-paused");
    host->head()->core().StartBtEvent();
    source->delegate->scanComplete();
    settle(100);
    host->resultPage()->ListButtonEvent();
    host->resultPage()->SelecAllNameButton()->click();
    shot.shoot(host, "6-results-list");
    host->resultPage()->TimeButtonEvent();
    shot.shoot(host, "6-results-time");

    std::atomic<bool> release{false};
    NSRecvoeryFileWindow& window = NSRecvoeryFileWindow::shareInstance();
    window.setDelegate(&RecoveryCommand::shareInstance());
    window.setWritersFactory([&release](RecoverFileDataSource* s) { return std::make_shared<SlowWriters>(s, &release); });
    std::vector<NSFileDataPtr> files = host->resultPage()->state().selection().list();
    files.resize(std::min<size_t>(files.size(), 5));
    const QString target = QDir::tempPath() + "/velmor-screens-target";
    QDir().mkpath(target);
    window.StartRecoveryFile(files, target.toStdString(), false, host, host->chosenDisk());
    settle(200);
    shot.shoot(&window, "7-recovery-running");
    shot.shootNextModal("8-finish-report", 1);
    QTimer::singleShot(150, [&window, &shot] { shot.shoot(&window, "7-recovery-final"); });
    release = true;
    settle(800);

    shot.shootNextModal("9-confirm", 1);
    host->RecoverEvent();
    settle(100);

    auto* legacy = new NSViewControllerScanFile(std::make_unique<FakeSource>());
    legacy->resize(700, 400);
    legacy->StartSearchFile(host->chosenDisk(), 0, FileCategoryNames());
    legacy->scanProgress(10, 40, "/Documents/Work");
    legacy->UpdataSearchProgress();
    legacy->show();
    shot.shoot(legacy, "10-legacy");
    delete legacy;
    delete host;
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
        languages = {0, 5, 7};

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

    Shooter shot(folder);
    const QPalette light = QApplication::style()->standardPalette();
    for (int64_t language : languages) {
        for (int dark = 0; dark < 2; ++dark) {
            QApplication::setPalette(dark ? darkPalette() : light);
            shot.prefix(QStringLiteral("%1-%2").arg(QString::fromStdString(NSLanguageText::languageCode(language)),
                                                      dark ? "dark" : "light"));
            shootLanguage(shot, disks, language);
        }
    }
    return 0;
}
