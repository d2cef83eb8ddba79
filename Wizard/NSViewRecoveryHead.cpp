#include "Wizard/NSViewRecoveryHead.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <thread>

#include "Appearance.h"
#include "Configuration.h"
#include "NSLanguageText.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"
#include "Wizard/core/ScanRecordFile.h"
#include "Wizard/core/RestartWithRights.h"
#include "platform/Dispatch.h"

namespace {

QToolButton* headButton(QWidget* parent, const char* image, const char* glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(image);
    b->setText(QString::fromUtf8(glyph));
    b->setIcon(appearanceIcon(QString::fromLatin1(image), isLightAppearance(parent)));
    b->setIconSize(QSize(23, 23));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->resize(27, 27);
    return b;
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

NSViewRecoveryHead::NSViewRecoveryHead(std::unique_ptr<ScanSource> source, QWidget* parent)
    : QWidget(parent), m_core(std::make_unique<RecoveryHeadController>(std::move(source), this))
{
    setMinimumHeight(40);
    m_bar = new QWidget(this);
    m_bar->setAutoFillBackground(true);
    QPalette p = m_bar->palette();
    p.setColor(QPalette::Window, QColor(0, 156, 255, 60));
    m_bar->setPalette(p);
    m_scanningText = new QLabel(this);
    QFont f = m_scanningText->font();
    f.setPointSizeF(15);
    m_scanningText->setFont(f);
    m_scanTimeText = new QLabel(this);
    f.setPointSizeF(13);
    m_scanTimeText->setFont(f);
    m_stopBt = headButton(this, "ScanStop", "\u25A0");
    m_startBt = headButton(this, "ScanStart", "\u25B6");
    m_pauseBt = headButton(this, "ScanPause", "\u2016");
    connect(m_stopBt, &QToolButton::clicked, this, &NSViewRecoveryHead::StopBtEvent);
    connect(m_startBt, &QToolButton::clicked, this, [this] { m_core->StartBtEvent(); });
    connect(m_pauseBt, &QToolButton::clicked, this, [this] { m_core->Pause(); });

    m_timerSearch.setInterval(1000);
    m_timerRefreshDelete.setInterval(3000);
    m_saveScanRecordTimer.setInterval(10000);
    m_saveScanRecordTimer.setSingleShot(true);
    connect(&m_timerSearch, &QTimer::timeout, this, [this] { m_core->SearchTime(); });
    connect(&m_timerRefreshDelete, &QTimer::timeout, this, [this] { m_core->DeletedScanRefresh(); });
    connect(&m_saveScanRecordTimer, &QTimer::timeout, this, [this] { m_core->SaveScanRecordTimerEvent(); });

    m_core->setRecordWriter(writeScanResumeRecord);
    m_core->setRootCheck(UserActionAnalysis::isSudoRun);
    m_core->setErrorReport([] { UserActionAnalysis::shareInstance().UploadLogAction(); });
    m_core->setScanOtherType([] { return Configuration::shareInstance().IsScanOtherType(); });
    displayChanged(m_core->display());
}

NSViewRecoveryHead::~NSViewRecoveryHead() = default;

void NSViewRecoveryHead::displayChanged(const RecoveryHeadDisplay& d)
{
    m_scanningText->setText(qs(d.progressText));
    m_scanningText->setVisible(d.scanningTextVisible);
    m_scanTimeText->setText(qs(d.timeText));
    m_scanTimeText->setAlignment((d.timeTextCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    m_pauseBt->setVisible(d.pauseVisible);
    m_startBt->setVisible(d.startVisible);
    m_stopBt->setVisible(d.stopVisible);
    m_fraction = d.barFraction;
    if (d.searchTimer != m_timerSearch.isActive())
        d.searchTimer ? m_timerSearch.start() : m_timerSearch.stop();
    if (d.refreshTimer != m_timerRefreshDelete.isActive())
        d.refreshTimer ? m_timerRefreshDelete.start() : m_timerRefreshDelete.stop();
    // A pending write is never re-armed: at most one write per 10 s.
    if (d.recordTimer && !m_saveScanRecordTimer.isActive())
        m_saveScanRecordTimer.start();
    layoutControls();
}

void NSViewRecoveryHead::layoutControls()
{
    const int w = width(), h = height();
    m_bar->setGeometry(0, 0, static_cast<int>(m_fraction * w), h);
    // Qt's origin is the upper left; the places are those of a header drawn from the lower left.
    m_scanningText->setGeometry(20, h / 2 - 10, 300, 20);
    m_scanTimeText->setGeometry(0, h / 2 - 10, w, 20);
    m_stopBt->move(w - 58, h - 5 - 27);
    m_startBt->move(w - 96, h - 5 - 27);
    m_pauseBt->move(w - 96, h - 5 - 27);
}

void NSViewRecoveryHead::resizeEvent(QResizeEvent*)
{
    layoutControls();
}

void NSViewRecoveryHead::StopBtEvent()
{
    auto* box = new QMessageBox(QMessageBox::Information, QString(),
                                qs(NSLanguageText::shareInstance().getMessage("GoHomeWhenScanning")),
                                QMessageBox::NoButton, this);
    box->setObjectName("StopSheet");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->addButton(qs(NSLanguageText::UiText("CancelBt")), QMessageBox::RejectRole);
    QPushButton* ok = box->addButton(qs(NSLanguageText::UiText("OKBt")), QMessageBox::AcceptRole);
    connect(box, &QMessageBox::finished, this, [this, box, ok] {
        if (box->clickedButton() == ok)
            m_core->StopConfirmed();
    });
    box->open();
}

void NSViewRecoveryHead::showAlert(const std::string& informative, const std::string& button,
                                   std::function<void()> then)
{
    auto* box = new QMessageBox(QMessageBox::Information, QString(), qs(informative), QMessageBox::NoButton, this);
    box->setObjectName("HeadAlert");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->addButton(qs(button), QMessageBox::AcceptRole);
    connect(box, &QMessageBox::finished, this, [then = std::move(then)] {
        if (then)
            then();
    });
    box->open();
}

void NSViewRecoveryHead::offerRestart()
{
    const bool chinese = Configuration::shareInstance().getLanguage() == 1;
    auto* box = new QMessageBox(QMessageBox::Information, QString(),
                                chinese ? QString::fromUtf8("检测到您运行App无法读取磁盘权限，是否重启获取权限？")
                                        : QStringLiteral("No permissions were detected to read the disk, would you "
                                                         "like to restart the App?"),
                                QMessageBox::NoButton, this);
    box->setObjectName("RestartOffer");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QPushButton* restartBt =
        box->addButton(chinese ? QString::fromUtf8("重启") : QStringLiteral("Restart"), QMessageBox::AcceptRole);
    box->addButton(chinese ? QString::fromUtf8("取消") : QStringLiteral("Cancel"), QMessageBox::RejectRole);
    connect(box, &QMessageBox::finished, this, [this, box, restartBt] {
        if (box->clickedButton() == restartBt)
            restart();
    });
    box->open();
}

void NSViewRecoveryHead::restart()
{
    const std::vector<std::string> argv = restartArguments(ownExecutablePath());
    if (argv.empty())
        return;
    // pkexec waits for its prompt and then for the new instance, so it runs off the main thread;
    // the old instance ends only when the prompt was not dismissed or refused.
    std::thread([argv] {
        const platform::ProcessResult r = platform::runProcess(argv);
        const bool ends = restartEndsProgram(r);
        std::printf("【日志】[重启] pkexec started:%d exit:%d\n", r.started ? 1 : 0, r.exitCode);
        std::fflush(stdout);
        if (ends)
            platform::mainQueue().async([] { QApplication::exit(0); });
    }).detach();
}
