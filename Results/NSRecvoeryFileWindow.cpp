#include "Results/NSRecvoeryFileWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "App/Appearance.h"
#include "App/BottomBar.h"
#include "App/Fonts.h"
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

constexpr int kWidth = 480, kHeight = 150, kBar = 35;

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

NSRecvoeryFileWindow::NSRecvoeryFileWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("NSRecvoeryFileWindow");
    setFixedSize(kWidth, kHeight);
    m_FileNumShow = new QLabel(this);
    m_FileNumShow->setGeometry(30, 20, kWidth - 60, 20);
    m_FileNumShow->setFont(systemFontOfSize(14));
    m_SaveFileNameText = new QLabel(this);
    m_SaveFileNameText->setGeometry(30, 44, kWidth - 60, 18);
    m_SaveFileNameText->setFont(systemFontOfSize(12));
    // Names come from the medium: plain text, cut in the middle to the window's width.
    for (QLabel* l : {m_FileNumShow, m_SaveFileNameText})
        l->setTextFormat(Qt::PlainText);
    m_SaveFileProgress = new QProgressBar(this);
    m_SaveFileProgress->setObjectName("SaveFileProgress");
    m_SaveFileProgress->setGeometry(30, 72, kWidth - 60, 8);
    m_SaveFileProgress->setTextVisible(false);
    m_SaveFileProgress->setRange(0, 100);
    m_NavigationBackground = new BottomBarView(this);
    m_NavigationBackground->setGeometry(0, kHeight - kBar, kWidth, kBar);
    m_StopSaveFileButton = new QPushButton(m_NavigationBackground);
    m_StopSaveFileButton->setObjectName("StopSaveFileButton");
    styleBarButton(m_StopSaveFileButton);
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
    // Shown in the middle of the window it was asked from; the window frames are not known
    // before the window shows, so the contents are centred on each other.
    if (QWidget* over = showId ? showId->window() : nullptr) {
        QRect place(QPoint(0, 0), size());
        place.moveCenter(over->geometry().center());
        setGeometry(place);
    }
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
    const int width = std::max(95, static_cast<int>(WidthForString(m_StopSaveFileButton->text(),
                                                                     m_StopSaveFileButton->font().pointSizeF())) +
                                       5);
    // Centred in the window, 5 points above its bottom edge, on the bar.
    m_StopSaveFileButton->setGeometry(kWidth / 2 - width / 2, kBar - 5 - 25, width, 25);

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
    // A step queued before the run ended must not cover its final count.
    if (!m_job || !m_isRecovery)
        return;
    m_FileNumShow->setText(qs(FormatText(NSLanguageText::TitleText("RecoveredCount"),
                                         {static_cast<int64_t>(m_job->handled()), static_cast<int64_t>(m_job->total())})));
    std::string name;
    {
        std::lock_guard<std::mutex> lock(m_nameLock);
        name = m_strCurrSaveFileName;
    }
    if (!name.empty())
        showName(qs(FormatText(NSLanguageText::TitleText("InRecovering"), {name})));
    const int maximum = barUnits(m_nProgressTotal);
    if (m_SaveFileProgress->maximum() != maximum)
        m_SaveFileProgress->setRange(0, maximum);
    const int value = m_nProgressTotal > 0x7fffffffULL ? barUnits(m_nProgressCurr >> 10 << 10) : barUnits(m_nProgressCurr);
    if (m_SaveFileProgress->value() != value)
        m_SaveFileProgress->setValue(std::min(value, maximum));
}

void NSRecvoeryFileWindow::showName(const QString& text)
{
    m_SaveFileNameText->setText(
        m_SaveFileNameText->fontMetrics().elidedText(text, Qt::ElideMiddle, m_SaveFileNameText->width()));
    m_SaveFileNameText->setToolTip(text);
}

void NSRecvoeryFileWindow::finish(const RecoveryReport& report)
{
    m_isRecovery = false;
    // The window shows how the run ended while the report is open over it: the files handled
    // of all, no current file, a full bar and nothing left to stop.
    m_FileNumShow->setText(qs(FormatText(NSLanguageText::TitleText("RecoveredCount"),
                                         {static_cast<int64_t>(report.handled), static_cast<int64_t>(report.total)})));
    showName(QString());
    m_SaveFileProgress->setRange(0, 1);
    m_SaveFileProgress->setValue(1);
    m_StopSaveFileButton->setEnabled(false);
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
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
}

bool NSRecvoeryFileWindow::stopForQuit(std::chrono::milliseconds wait)
{
    m_quitting = true;
    return m_SaveDataThread.stopAndWait(wait);
}

void NSRecvoeryFileWindow::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    m_NavigationBackground->UpdateViewDarkAqua();
    m_SaveFileProgress->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                       "QProgressBar::chunk { border-radius: 4px; background: rgb(0, 136, 211); }")
            .arg(light ? QStringLiteral("rgb(222, 224, 228)") : QStringLiteral("rgb(70, 72, 76)")));
    QPalette p = m_SaveFileNameText->palette();
    p.setColor(QPalette::WindowText, light ? QColor(Qt::darkGray) : QColor(190, 190, 190));
    m_SaveFileNameText->setPalette(p);
}

std::string NSRecvoeryFileWindow::CreatSaveFilePath(const std::string& folder, const std::string& fileName)
{
    return freeSavePath(folder, safeNameComponent(fileName));
}

std::string NSRecvoeryFileWindow::VerifyFileType(const std::string& extension)
{
    return ::VerifyFileType(extension);
}
