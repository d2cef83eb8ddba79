#include "Wizard/NSViewRecoveryHead.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>

#include "Appearance.h"
#include "Fonts.h"
#include "Configuration.h"
#include "NSLanguageText.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"
#include "Wizard/core/ScanRecordFile.h"
#include "Wizard/core/RestartWithRights.h"

namespace {

// A borderless button showing only its picture, 27 x 27.
QPushButton* headButton(QWidget* parent, const char* image)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(image);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(27, 27));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    b->resize(27, 27);
    return b;
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// An informational box over the header with the text in its main line, deleted once closed.
QMessageBox* headBox(QWidget* parent, const char* name, const QString& text, Qt::WindowModality modality)
{
    auto* box = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::NoButton, parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(modality);
    return box;
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

NSViewRecoveryHead::NSViewRecoveryHead(std::unique_ptr<ScanSource> source, QWidget* parent)
    : QWidget(parent), m_core(std::make_unique<RecoveryHeadController>(std::move(source), this))
{
    setObjectName("ScanFileView");
    // High enough for the buttons 5 points from either edge, so texts and buttons share a middle.
    setFixedHeight(37);
    m_bar = new NSProgressBlueColorView(this);
    m_scanningText = new QLabel(this);
    m_scanningText->setFont(systemFontOfSize(15));
    m_scanTimeText = new QLabel(this);
    m_scanTimeText->setFont(systemFontOfSize(13));
    for (QLabel* l : {m_scanningText, m_scanTimeText})
        l->setTextFormat(Qt::PlainText);
    m_scanningText->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_stopBt = headButton(this, "ScanStop");
    m_startBt = headButton(this, "ScanStart");
    m_pauseBt = headButton(this, "ScanPause");
    connect(m_stopBt, &QPushButton::clicked, this, &NSViewRecoveryHead::StopBtEvent);
    connect(m_startBt, &QPushButton::clicked, this, [this] { m_core->StartBtEvent(); });
    connect(m_pauseBt, &QPushButton::clicked, this, [this] { m_core->Pause(); });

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
    UpdateViewDarkAqua();
    displayChanged(m_core->display());
}

void NSViewRecoveryHead::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    setTextColour(m_scanTimeText, light ? QColor(Qt::gray) : QColor(Qt::white));
    setTextColour(m_scanningText, light ? QColor(0, 156, 255) : QColor(Qt::white));
    m_startBt->setIcon(appearanceIcon(QStringLiteral("ScanStart"), light));
    m_stopBt->setIcon(appearanceIcon(QStringLiteral("ScanStop"), light));
    m_pauseBt->setIcon(appearanceIcon(QStringLiteral("ScanPause"), light));
    update();
}

void NSViewRecoveryHead::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
}

void NSViewRecoveryHead::paintEvent(QPaintEvent*)
{
    // The strip lies on the page's panel colour, a hairline under it.
    QPainter p(this);
    const bool light = isLightAppearance(this);
    p.fillRect(rect(), light ? QColor(Qt::white) : darkPanelColour());
    p.fillRect(QRect(0, height() - 1, width(), 1), light ? QColor(222, 222, 222) : QColor(60, 62, 66));
}

NSViewRecoveryHead::~NSViewRecoveryHead() = default;

void NSViewRecoveryHead::displayChanged(const RecoveryHeadDisplay& d)
{
    m_scanningText->setText(qs(d.progressText));
    m_scanningText->setVisible(d.scanningTextVisible);
    m_scanTimeText->setText(qs(d.timeText));
    // Sides as drawn, also for texts that run from the right.
    m_scanTimeText->setAlignment((d.timeTextCentred ? Qt::AlignHCenter : Qt::AlignLeft | Qt::AlignAbsolute) |
                                 Qt::AlignVCenter);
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
    auto* box = headBox(this, "StopSheet", qs(NSLanguageText::shareInstance().getMessage("GoHomeWhenScanning")),
                        Qt::WindowModal);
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
    auto* box = headBox(this, "HeadAlert", qs(informative), Qt::ApplicationModal);
    box->addButton(qs(button), QMessageBox::AcceptRole);
    connect(box, &QMessageBox::finished, this, [then = std::move(then)] {
        if (then)
            then();
    });
    box->open();
}

void NSViewRecoveryHead::offerRestart()
{
    const RestartOfferTexts texts = restartOfferTexts(Configuration::shareInstance().getLanguage());
    auto* box = headBox(this, "RestartOffer", QString::fromStdString(texts.informative), Qt::ApplicationModal);
    QPushButton* restartBt = box->addButton(QString::fromStdString(texts.restart), QMessageBox::AcceptRole);
    box->addButton(QString::fromStdString(texts.cancel), QMessageBox::RejectRole);
    connect(box, &QMessageBox::finished, this, [this, box, restartBt] {
        if (box->clickedButton() == restartBt)
            restart();
    });
    box->open();
}

void NSViewRecoveryHead::restart()
{
    std::vector<std::string> argv = restartArguments(ownExecutablePath());
    if (argv.empty())
        return;
    // pkexec asks for the rights and then runs the new instance in its own place: the old one
    // ends as soon as that has happened, not when the new one ends. The wait runs off the
    // main thread, so this window keeps drawing behind the prompt.
    QPointer<NSViewRecoveryHead> self(this);
    restartWithRights(std::move(argv), [self](const platform::LaunchResult& r) {
        std::printf("【日志】[重启] pkexec started:%d replaced:%d exit:%d\n", r.started ? 1 : 0, r.replaced ? 1 : 0,
                    r.exitCode);
        std::fflush(stdout);
        if (restartEndsProgram(r))
            QApplication::exit(0);
        else if (self)
            self->restartRefused();
    });
}

void NSViewRecoveryHead::restartRefused()
{
    // The offer's own language rule: Chinese for language 1, English otherwise.
    const bool chinese = Configuration::shareInstance().getLanguage() == 1;
    auto* box = headBox(this, "RestartRefused",
                        chinese ? QString::fromUtf8("未能重启：没有获得读取磁盘的权限。")
                                : QStringLiteral("The App was not restarted: the rights to read the disk were "
                                                 "not granted."),
                        Qt::ApplicationModal);
    box->addButton(chinese ? QString::fromUtf8("确定") : QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->open();
}
