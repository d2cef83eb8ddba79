#include "Results/IOScanNotesWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "App/Appearance.h"
#include "App/NSLanguageText.h"
#include "App/QtStringHelpers.h"
#include "Wizard/core/ScanRecordFile.h"
#include "platform/Dispatch.h"
#include "platform/InterfaceHooks.h"

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

int barValue(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX));
}

} // namespace

IOScanNotesWindow& IOScanNotesWindow::shareInstance()
{
    // Never destroyed: a widget must not outlive the application object at exit.
    static IOScanNotesWindow* window = new IOScanNotesWindow();
    return *window;
}

IOScanNotesWindow::IOScanNotesWindow(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName("IOScanNotesWindow");
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(440, 132);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 18, 20, 14);
    body->setSpacing(12);
    m_TitleText = new QLabel(this);
    m_TitleText->setObjectName("TitleText");
    m_TitleText->setTextFormat(Qt::PlainText);
    QFont title = m_TitleText->font();
    title.setPointSizeF(13);
    m_TitleText->setFont(title);
    m_Progress = new QProgressBar(this);
    m_Progress->setObjectName("Progress");
    m_Progress->setTextVisible(false);
    m_Progress->setFixedHeight(8);
    m_Progress->setRange(0, 100);
    body->addWidget(m_TitleText);
    body->addWidget(m_Progress);
    body->addStretch();
    layout->addLayout(body, 1);

    m_NavigationBackground = new QLabel(this);
    m_NavigationBackground->setObjectName("NavigationBackground");
    m_NavigationBackground->setScaledContents(true);
    m_NavigationBackground->setFixedHeight(44);
    auto* bar = new QHBoxLayout(m_NavigationBackground);
    bar->setContentsMargins(0, 0, 20, 0);
    m_StopButton = new QPushButton(m_NavigationBackground);
    m_StopButton->setObjectName("StopButton");
    bar->addStretch();
    bar->addWidget(m_StopButton);
    layout->addWidget(m_NavigationBackground);

    m_UpdateProgressTimer = new QTimer(this);
    connect(m_UpdateProgressTimer, &QTimer::timeout, this, &IOScanNotesWindow::UpdateProgressEvent);
    connect(m_StopButton, &QPushButton::clicked, this, &IOScanNotesWindow::StopButtonEvent);
    UpdateViewDarkAqua();
}

IOScanNotesWindow::~IOScanNotesWindow()
{
    m_progress.stop = true;
    waitUntilEnded();
    if (m_thread.joinable())
        m_thread.join();
}

void IOScanNotesWindow::setDiskTable(const DiskTable* table)
{
    m_table = table;
}

void IOScanNotesWindow::showWindow(QWidget* sender)
{
    QWidget* over = sender ? sender->window() : nullptr;
    if (over && over != this)
        move(over->frameGeometry().center() - rect().center());
    show();
    raise();
}

void IOScanNotesWindow::begin(const char* titleKey, int timerMs)
{
    // The thread of the last run has handed everything over; it ends right after its last step.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_TitleText->setText(qs(NSLanguageText::UiText(titleKey)) + "...");
    m_StopButton->setText(qs(NSLanguageText::RecoveryView("StopSave")));
    m_StopButton->setStyleSheet("color: black;");
    m_StopButton->setEnabled(true);
    const int width = std::max(80, static_cast<int>(WidthForString(m_StopButton->text(), m_StopButton->font().pointSizeF())) + 24);
    m_StopButton->setFixedSize(width, 26);
    m_progress.stop = false;
    m_progress.total = 100;
    m_progress.current = 0;
    UpdateProgressEvent();
    if (!m_UpdateProgressTimer->isActive())
        m_UpdateProgressTimer->start(timerMs);
}

bool IOScanNotesWindow::SaveScanFileInfo(const std::vector<NSFileDataPtr>& saveData, const DiskItemPtr& disk,
                                         int64_t scanMode, const std::string& savePath, uint64_t scanCurrentPost,
                                         uint64_t startScanPoint, uint64_t endScanPoint,
                                         const std::vector<std::string>& arrType)
{
    if (m_running)
        return false;
    ScanRecordSaveRequest request{saveData, disk,           scanMode,     savePath, scanCurrentPost,
                                  startScanPoint, endScanPoint, arrType};
    begin("SaveScanBt", 500);
    if (m_delegate)
        m_delegate->IOScanNotesStratNotify();
    m_thread = std::thread(&IOScanNotesWindow::SaveThread, this, std::move(request));
    return true;
}

bool IOScanNotesWindow::ImportScanFileInfo(const QUrl& file)
{
    if (m_running)
        return false;
    if (m_delegate)
        m_delegate->IOScanNotesStratNotify();
    begin("ImportScanBt", 1000);
    // Anything but a local file reads as no record.
    m_thread = std::thread(&IOScanNotesWindow::ImportThread, this,
                           file.isLocalFile() ? file.toLocalFile().toStdString() : std::string(), m_table);
    return true;
}

void IOScanNotesWindow::SaveThread(ScanRecordSaveRequest request)
{
    if (SaveScanRecord(request, m_progress) == ScanRecordSaved::Failed) {
        std::printf("【日志】保存扫描记录失败 [%s]\n", request.path.c_str());
        std::fflush(stdout);
        alert("ErrWhenSaveHistoryObject");
    }
    onMainThread([this] { IOScanNotesEnd(); });
}

void IOScanNotesWindow::ImportThread(std::string path, const DiskTable* table)
{
    std::optional<ScanResumeRecord> record = path.empty() ? std::nullopt : readScanRecord(path);
    std::optional<DiskManagerTable> present;
    if (!table)
        table = &present.emplace(DiskManager::shareInstance());
    ScanRecordImport import = ImportScanRecord(std::move(record), *table, m_progress);
    if (import.skipped) {
        std::printf("【日志】导入扫描记录 跳过 %zu 项 [%s]\n", import.skipped, path.c_str());
        std::fflush(stdout);
    }
    switch (import.outcome) {
    case ScanRecordImport::Outcome::Imported:
        onMainThread([this, &import] {
            m_import = std::move(import);
            ImportComplete();
        });
        break;
    case ScanRecordImport::Outcome::Unreadable:
        alert("ErrWhenReadHistoryObject");
        break;
    case ScanRecordImport::Outcome::NoDisk:
        alert("ErrWhenOpenHistoryObject");
        break;
    case ScanRecordImport::Outcome::SeveralDisks:
        alert("ErrHistoryDiskAmbiguous");
        break;
    case ScanRecordImport::Outcome::Stopped:
        break;
    }
    onMainThread([this] { IOScanNotesEnd(); });
}

void IOScanNotesWindow::alert(const char* titleKey)
{
    platform::hooks().runModalAlert({"", NSLanguageText::TitleText(titleKey), {"OK"}});
}

void IOScanNotesWindow::onMainThread(const std::function<void()>& step)
{
    platform::mainQueue().sync(step);
}

void IOScanNotesWindow::IOScanNotesEnd()
{
    UpdateProgressEvent();
    m_UpdateProgressTimer->stop();
    platform::mainQueue().async([this] {
        hide();
        // Only now may the next save or import begin: the window it shows is not closed by this.
        m_running = false;
        if (m_delegate)
            m_delegate->IOScanNotesEndNotify();
    });
}

void IOScanNotesWindow::ImportComplete()
{
    hide();
    if (m_delegate)
        m_delegate->ImportCompleteNotify(m_import.trees.FilePathData, m_import.trees.FileTypeData,
                                         m_import.trees.FileTimeData, m_import.scanMode, m_import.disk,
                                         m_import.scanCurrentPost, m_import.startScanPoint, m_import.endScanPoint,
                                         m_import.scanFileType, m_import.importFileInfo);
}

void IOScanNotesWindow::StopButtonEvent()
{
    m_progress.stop = true;
    m_StopButton->setEnabled(false);
}

void IOScanNotesWindow::UpdateProgressEvent()
{
    m_Progress->setRange(0, barValue(m_progress.total));
    m_Progress->setValue(std::min(barValue(m_progress.current), m_Progress->maximum()));
}

void IOScanNotesWindow::waitUntilEnded()
{
    while (m_running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool IOScanNotesWindow::stopForQuit(std::chrono::milliseconds wait)
{
    m_progress.stop = true;
    QElapsedTimer waited;
    waited.start();
    while (m_running && waited.elapsed() < wait.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (m_running)
        return false;
    // The thread's last step has run; it is leaving its body.
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void IOScanNotesWindow::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    m_NavigationBackground->setPixmap(appearanceImage("v6-bottom_background", light));
    QPalette p = m_TitleText->palette();
    p.setColor(QPalette::WindowText, light ? QColor(51, 51, 51) : QColor(Qt::white));
    m_TitleText->setPalette(p);
}

void IOScanNotesWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
    QWidget::changeEvent(event);
}

void IOScanNotesWindow::closeEvent(QCloseEvent* event)
{
    // The window closes with its work: a close while it runs is a stop.
    if (m_running) {
        StopButtonEvent();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
