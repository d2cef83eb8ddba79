#include "Results/NSRecvoeryFileWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/NSLanguageText.h"
#include "App/QtStringHelpers.h"
#include "App/core/StringHelpers.h"
#include "App/core/TextFormat.h"
#include "ScanLib/SafeNames.h"

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The bar works in int; large files are shown in KiB steps.
int barUnits(uint64_t bytes)
{
    constexpr uint64_t kMax = 0x7fffffff;
    return static_cast<int>(bytes > kMax ? std::min<uint64_t>(bytes >> 10, kMax) : bytes);
}

} // namespace

NSRecvoeryFileWindow& NSRecvoeryFileWindow::shareInstance()
{
    // Never destroyed: a widget must not outlive the application object at exit.
    static NSRecvoeryFileWindow* window = new NSRecvoeryFileWindow();
    return *window;
}

NSRecvoeryFileWindow::NSRecvoeryFileWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint)
{
    setObjectName("NSRecvoeryFileWindow");
    setFixedSize(480, 150);
    auto* layout = new QVBoxLayout(this);
    m_FileNumShow = new QLabel(this);
    m_SaveFileNameText = new QLabel(this);
    m_SaveFileNameText->setTextFormat(Qt::PlainText); // names come from the medium
    m_FileNumShow->setTextFormat(Qt::PlainText);
    m_SaveFileProgress = new QProgressBar(this);
    m_SaveFileProgress->setTextVisible(false);
    m_SaveFileProgress->setRange(0, 100);
    m_NavigationBackground = new QLabel(this);
    m_NavigationBackground->setObjectName("NavigationBackground");
    auto* bar = new QHBoxLayout(m_NavigationBackground);
    bar->setContentsMargins(0, 4, 0, 4);
    // A label's own height hint knows nothing of its layout; the stop button must fit in the bar.
    m_NavigationBackground->setMinimumHeight(33);
    m_StopSaveFileButton = new QPushButton(this);
    bar->addStretch();
    bar->addWidget(m_StopSaveFileButton);
    bar->addStretch();
    layout->addWidget(m_FileNumShow);
    layout->addWidget(m_SaveFileNameText);
    layout->addWidget(m_SaveFileProgress);
    layout->addStretch();
    layout->addWidget(m_NavigationBackground);
    connect(m_StopSaveFileButton, &QPushButton::clicked, this, &NSRecvoeryFileWindow::StopRecoveryButton);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { stopForQuit(); });
    m_makeWriters = [](RecoverFileDataSource* source) { return std::make_shared<EngineRecoveryWriters>(source); };
    UpdateViewDarkAqua();
}

NSRecvoeryFileWindow::~NSRecvoeryFileWindow()
{
    stopForQuit();
}

void NSRecvoeryFileWindow::setWritersFactory(
    std::function<std::shared_ptr<RecoveryWriters>(RecoverFileDataSource*)> make)
{
    m_makeWriters = std::move(make);
}

void NSRecvoeryFileWindow::StartRecoveryFile(const std::vector<NSFileDataPtr>& files, const std::string& savePath,
                                             bool createFile, QWidget* showId, const DiskItemPtr& disk)
{
    if (m_isRecovery || m_quitting)
        return;
    static_cast<void>(showId);
    show();
    raise();
    m_isRecovery = true;
    m_SaveRecoveryPath = savePath;
    m_isCreateChildFile = createFile;
    m_DiskItem = disk;
    m_nProgressTotal = 100;
    m_nProgressCurr = 0;
    {
        std::lock_guard<std::mutex> lock(m_nameLock);
        m_strCurrSaveFileName.clear();
    }
    m_FileNumShow->setText(qs(NSLanguageText::UiText("Loading")));
    m_SaveFileNameText->setText(qs(NSLanguageText::UiText("Loading")));
    m_SaveFileProgress->setRange(0, 100);
    m_SaveFileProgress->setValue(0);
    m_StopSaveFileButton->setEnabled(true);
    m_StopSaveFileButton->setText(qs(NSLanguageText::RecoveryView("StopSave")));
    m_StopSaveFileButton->setStyleSheet("color: black;");
    const int width = std::max(95, static_cast<int>(WidthForString(m_StopSaveFileButton->text(),
                                                                     m_StopSaveFileButton->font().pointSizeF())) +
                                       5);
    m_StopSaveFileButton->setFixedSize(width, 25);

    m_job = std::make_shared<RecoveryJob>(RecoveryRequest{files, savePath, createFile, disk}, m_makeWriters(this));
    QPointer<NSRecvoeryFileWindow> self(this);
    m_SaveDataThread.start(m_job, [self](const RecoveryReport& report) {
        // The finish step runs on the main thread, after the window may have been closed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, report] {
                if (self)
                    self->finish(report);
            },
            Qt::QueuedConnection);
    });
}

int64_t NSRecvoeryFileWindow::nCurrSaveFileNumber() const
{
    return m_job ? static_cast<int64_t>(m_job->handled()) : 0;
}

void NSRecvoeryFileWindow::RecoverProgress(uint64_t total, uint64_t curr, const std::string& recvoeryFileName)
{
    m_nProgressTotal = total;
    m_nProgressCurr = curr;
    {
        std::lock_guard<std::mutex> lock(m_nameLock);
        m_strCurrSaveFileName = recvoeryFileName;
    }
    // One display step queued at a time: many small files would otherwise flood the main loop.
    if (m_displayQueued.exchange(true))
        return;
    QPointer<NSRecvoeryFileWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->showProgress();
        },
        Qt::QueuedConnection);
}

void NSRecvoeryFileWindow::showProgress()
{
    m_displayQueued = false;
    if (!m_job)
        return;
    m_FileNumShow->setText(qs(FormatText(NSLanguageText::TitleText("RecoveredCount"),
                                         {static_cast<int64_t>(m_job->handled()), static_cast<int64_t>(m_job->total())})));
    std::string name;
    {
        std::lock_guard<std::mutex> lock(m_nameLock);
        name = m_strCurrSaveFileName;
    }
    if (!name.empty())
        m_SaveFileNameText->setText(qs(FormatText(NSLanguageText::TitleText("InRecovering"), {name})));
    const int maximum = barUnits(m_nProgressTotal);
    if (m_SaveFileProgress->maximum() != maximum)
        m_SaveFileProgress->setRange(0, maximum);
    const int value = m_nProgressTotal > 0x7fffffffULL ? barUnits(m_nProgressCurr >> 10 << 10) : barUnits(m_nProgressCurr);
    if (m_SaveFileProgress->value() != value)
        m_SaveFileProgress->setValue(std::min(value, maximum));
}

void NSRecvoeryFileWindow::finish(const RecoveryReport& report)
{
    m_isRecovery = false;
    if (m_delegate && !m_quitting)
        m_delegate->SaveFileFinish(report);
    hide();
}

void NSRecvoeryFileWindow::StopRecoveryButton()
{
    m_StopSaveFileButton->setEnabled(false);
    m_SaveDataThread.stop();
}

void NSRecvoeryFileWindow::CloseEvent()
{
    close();
}

void NSRecvoeryFileWindow::closeEvent(QCloseEvent* event)
{
    // The close button stops the recovery; the finish step follows once the current file is done.
    m_SaveDataThread.stop();
    QWidget::closeEvent(event);
}

void NSRecvoeryFileWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        UpdateViewDarkAqua();
    QWidget::changeEvent(event);
}

bool NSRecvoeryFileWindow::stopForQuit(std::chrono::milliseconds wait)
{
    m_quitting = true;
    return m_SaveDataThread.stopAndWait(wait);
}

void NSRecvoeryFileWindow::UpdateViewDarkAqua()
{
    const bool light = palette().color(QPalette::Window).lightness() >= 128;
    m_NavigationBackground->setProperty("imageName", light ? "v6-bottom_background" : "v6-bottom_background_black");
    m_NavigationBackground->setStyleSheet(light ? "background-color: rgb(236, 236, 236);"
                                                : "background-color: rgb(33, 34, 35);");
}

std::string NSRecvoeryFileWindow::CreatSaveFilePath(const std::string& folder, const std::string& fileName)
{
    return freeSavePath(folder, safeNameComponent(fileName));
}

std::string NSRecvoeryFileWindow::VerifyFileType(const std::string& extension)
{
    return ::VerifyFileType(extension);
}
