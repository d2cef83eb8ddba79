#include "NSDownloadPackageView.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "Configuration.h"
#include "ControlTweaks.h"
#include "NSLanguageText.h"
#include "ProgressControls.h"
#include "ServiceWindowKit.h"
#include "platform/XdgFolders.h"

namespace {

constexpr int kWidth = 600, kHeight = 400;
const QRect kButtonFrame(220, 258, 160, 40);

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Texts stand on the white panel in both appearances.
void darkText(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

QRect NSDownloadPackageViewColor::panelRect() const
{
    return rect().adjusted(100, 65, -100, -75);
}

void NSDownloadPackageViewColor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), isLight() ? QColor(236, 239, 243) : darkPanelColour());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(panelRect()), 20, 20);
}

NSDownloadPackageView& NSDownloadPackageView::shareInstance()
{
    auto& window = loadedWindow<NSDownloadPackageView>();
    if (!window)
        window = new NSDownloadPackageView(Configuration::shareInstance());
    return *window;
}

bool NSDownloadPackageView::isWindowLoaded()
{
    return !loadedWindow<NSDownloadPackageView>().isNull();
}

NSDownloadPackageView::NSDownloadPackageView(Configuration& settings, QWidget* parent)
    : ServiceWindow(kWidth, kHeight, parent), m_settings(settings),
      m_downloadsFolder(QString::fromStdString(platform::downloadsFolder()))
{
    setObjectName("NSDownloadPackageView");
    m_View = new NSDownloadPackageViewColor(this);
    m_View->setGeometry(rect());

    auto* picture = new QLabel(m_View);
    picture->setObjectName("CompanionPicture");
    picture->setPixmap(appearanceImage(QStringLiteral("v6-guide_ios"), true));
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(252, 72, 96, 96);
    m_iPhoenRecoveryTitle = new QLabel(m_View);
    m_iPhoenRecoveryTitle->setAlignment(Qt::AlignCenter);
    m_iPhoenRecoveryTitle->setGeometry(120, 170, 360, 30);
    QFont heading = m_iPhoenRecoveryTitle->font();
    heading.setPointSizeF(18);
    m_iPhoenRecoveryTitle->setFont(heading);
    darkText(m_iPhoenRecoveryTitle, QColor(30, 32, 36));
    m_iPhoneRecoveryInstructions = new QLabel(m_View);
    m_iPhoneRecoveryInstructions->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_iPhoneRecoveryInstructions->setWordWrap(true);
    m_iPhoneRecoveryInstructions->setGeometry(130, 204, 340, 48);
    darkText(m_iPhoneRecoveryInstructions, QColor(100, 106, 116));

    m_RunButton = new QPushButton(m_View);
    m_RunButton->setGeometry(kButtonFrame);
    makeAccentButton(m_RunButton);
    setTextColor(m_RunButton, Qt::white);
    connect(m_RunButton, &QPushButton::clicked, this, &NSDownloadPackageView::RunButtonEvent);
    m_ProgressBackground = new QLabel(m_View);
    m_ProgressBackground->setGeometry(kButtonFrame);
    m_ProgressBackground->setScaledContents(true);
    m_ProgressBackground->setPixmap(appearanceImage(QStringLiteral("v6-download_bt"), true));
    m_Progress = new ThemedProgressBar(m_View);
    m_Progress->setGeometry(kButtonFrame);
    m_ProgressBackground->hide();
    m_Progress->hide();

    m_TimerCheck.setInterval(3000);
    connect(&m_TimerCheck, &QTimer::timeout, this, &NSDownloadPackageView::Check);
    connect(&m_download, &CompanionDownload::progressed, this, &NSDownloadPackageView::downloadProgressed);
    connect(&m_download, &CompanionDownload::finished, this, &NSDownloadPackageView::downloadFinished);
    setTexts();
}

void NSDownloadPackageView::setTexts()
{
    m_iPhoenRecoveryTitle->setText(qs(NSLanguageText::DownloadPackageView("iPhoenRecoveryTitle")));
    m_iPhoneRecoveryInstructions->setText(qs(NSLanguageText::DownloadPackageView("iPhoneRecoveryInstructions")));
}

void NSDownloadPackageView::readAddresses()
{
    m_strRunAppName = qs(NSLanguageText::URL("OpenAppName"));
    m_strDownloadAddress = qs(NSLanguageText::URL("DownloadPackageURL"));
}

void NSDownloadPackageView::setRunTitle(const char* key)
{
    m_RunButton->setText(qs(NSLanguageText::DownloadPackageView(key)));
}

QString NSDownloadPackageView::companionFolder() const
{
    const QString folder = qs(m_settings.BundleValue("CompanionFolder"));
    if (folder.startsWith(QLatin1String("~/")))
        return qs(platform::homeFolder()) + folder.mid(1);
    return folder;
}

QString NSDownloadPackageView::packagePath() const
{
    QString name = m_strRunAppName;
    name.remove(QStringLiteral(".app"));
    return m_downloadsFolder + QStringLiteral("/Rivoda-IOS/") + name + QStringLiteral(".dmg");
}

void NSDownloadPackageView::DownloadPackage(QObject* sender)
{
    m_showSender = sender;
    present();
    readAddresses();
    m_isCheck = true;
    setRunTitle("Check");
    m_eDownloadState = Idle;
    lookForCompanion(true);
    m_TimerCheck.start();
}

void NSDownloadPackageView::setLanguage(int64_t)
{
    setTexts();
    readAddresses();
    setRunTitle("Check");
    m_eDownloadState = Idle;
    lookForCompanion(true);
}

void NSDownloadPackageView::lookForCompanion(bool opening)
{
    const QString folder = companionFolder();
    if (!folder.isEmpty()) {
        // Hidden names never count, so the listing leaves them out.
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (name == m_strRunAppName) {
                m_eDownloadState = Installed;
                m_strRunAppAddress = folder + '/' + name;
            }
        }
    }
    if (opening) {
        m_isCheck = false;
        setRunTitle(m_eDownloadState == Installed ? "Run" : "UpLoading");
    } else if (m_eDownloadState == Installed) {
        setRunTitle("Run");
    }
}

void NSDownloadPackageView::Check()
{
    if (m_eDownloadState == Installed) {
        m_TimerCheck.stop();
        return;
    }
    lookForCompanion(false);
}

void NSDownloadPackageView::RunButtonEvent()
{
    if (m_isCheck)
        return;
    switch (m_eDownloadState) {
    case Idle:
    case Failed:
        startDownload();
        break;
    case Downloading:
        break;
    case Downloaded:
        // Shown where it lies; the user opens it.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_strOpenAddress).absolutePath()));
        break;
    case Installed:
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(m_strRunAppAddress))) {
            closeWin();
        } else {
            setRunTitle("UpLoading");
            m_eDownloadState = Idle;
        }
        break;
    }
}

void NSDownloadPackageView::startDownload()
{
    m_isCheck = true;
    m_eDownloadState = Downloading;
    setRunTitle("Downlaoding");
    m_RunButton->hide();
    m_ProgressBackground->show();
    m_Progress->setDoubleValue(0);
    m_Progress->show();
    m_Progress->startAnimation();
    const QString path = packagePath();
    // The Downloads folder itself must exist; only its "Rivoda-IOS" folder is made.
    const QString folder = QFileInfo(path).absolutePath();
    if (!(QFileInfo(folder).isDir() || QDir().mkdir(folder)) || !m_download.start(QUrl(m_strDownloadAddress), path))
        downloadFinished(false);
}

void NSDownloadPackageView::downloadProgressed(qint64 current, qint64 total)
{
    m_totalLength = total;
    m_currentLength = current;
    m_Progress->setDoubleValue(total > 0    ? static_cast<double>(current) / static_cast<double>(total) * 100.0
                               : total == 0 ? 100.0
                                            : -1.0);
}

void NSDownloadPackageView::downloadFinished(bool saved)
{
    endDownloadDisplay();
    if (saved) {
        m_eDownloadState = Downloaded;
        m_strOpenAddress = m_download.targetPath();
        setRunTitle("OpenInstall");
    } else {
        m_eDownloadState = Failed;
        setRunTitle("Downloadfailed");
    }
}

void NSDownloadPackageView::endDownloadDisplay()
{
    m_isCheck = false;
    m_Progress->stopAnimation();
    m_totalLength = 0;
    m_currentLength = 0;
    m_RunButton->show();
    m_Progress->hide();
    m_ProgressBackground->hide();
}

void NSDownloadPackageView::closeWin()
{
    close();
}

void NSDownloadPackageView::closeEvent(QCloseEvent* event)
{
    // The title bar's close button comes here too.
    m_showSender = nullptr;
    m_TimerCheck.stop();
    QWidget::closeEvent(event);
    if (m_delegate)
        m_delegate->NSDownloadPackageView_CloseEvent();
}
