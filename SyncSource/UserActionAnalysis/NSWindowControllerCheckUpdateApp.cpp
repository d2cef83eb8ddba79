#include "NSWindowControllerCheckUpdateApp.h"

#include <QDesktopServices>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Appearance.h"
#include "Configuration.h"
#include "ControlTweaks.h"
#include "NSLanguageText.h"
#include "ProgressControls.h"
#include "ServiceWindowKit.h"
#include "UpdateDocument.h"

namespace {
constexpr int kWidth = 440, kHeight = 260;
QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

NSWindowControllerCheckUpdateApp& NSWindowControllerCheckUpdateApp::shareInstance()
{
    auto& window = loadedWindow<NSWindowControllerCheckUpdateApp>();
    if (!window)
        window = new NSWindowControllerCheckUpdateApp(Configuration::shareInstance());
    return *window;
}

bool NSWindowControllerCheckUpdateApp::isWindowLoaded()
{
    return !loadedWindow<NSWindowControllerCheckUpdateApp>().isNull();
}

NSWindowControllerCheckUpdateApp::NSWindowControllerCheckUpdateApp(Configuration& settings, QWidget* parent)
    : ServiceWindow(kWidth, kHeight, parent), m_settings(settings), m_network(new QNetworkAccessManager(this))
{
    setObjectName("NSWindowControllerCheckUpdateApp");
    setWindowTitle(QString());
    m_NavigationBackground = new QLabel(this);
    setBottomUpFrame(m_NavigationBackground, 0, 0, kWidth, 48);

    m_NewVersionTitle = new QLabel(this);
    QFont heading = m_NewVersionTitle->font();
    heading.setPointSizeF(heading.pointSizeF() + 3);
    heading.setBold(true);
    m_NewVersionTitle->setFont(heading);
    m_NewVersionTitle->setAlignment(Qt::AlignCenter);
    m_NewVersionTitle->setTextFormat(Qt::PlainText);
    setBottomUpFrame(m_NewVersionTitle, 20, 206, 400, 28);

    m_UpdateInfo = new QPlainTextEdit(this);
    m_UpdateInfo->setReadOnly(true);
    setBottomUpFrame(m_UpdateInfo, 20, 60, 400, 138);

    // What shows when there is nothing newer: the mark of an up-to-date program.
    m_NewVersionTitleScrollView = new QScrollArea(this);
    m_NewVersionTitleScrollView->setFrameShape(QFrame::NoFrame);
    m_NewVersionTitleScrollView->setWidgetResizable(true);
    auto* latest = new QLabel;
    latest->setObjectName("LatestMark");
    latest->setAlignment(Qt::AlignCenter);
    m_NewVersionTitleScrollView->setWidget(latest);
    setBottomUpFrame(m_NewVersionTitleScrollView, 20, 60, 400, 138);

    m_LoadingShow = new LoadingIndicator(this);
    setBottomUpFrame(m_LoadingShow, 200, 120, 40, 40);

    m_UpdateAppButton = new QPushButton(this);
    m_CloesButton = new QPushButton(this);
    setBottomUpFrame(m_UpdateAppButton, 222, 11, 100, 26);
    setBottomUpFrame(m_CloesButton, 330, 11, 100, 26);
    for (QPushButton* b : {m_UpdateAppButton, m_CloesButton})
        makePlainButton(b);
    connect(m_UpdateAppButton, &QPushButton::clicked, this, &NSWindowControllerCheckUpdateApp::UpdateButtonEvent);
    connect(m_CloesButton, &QPushButton::clicked, this, &QWidget::close);

    m_NSTimerLoad.setInterval(1000);
    connect(&m_NSTimerLoad, &QTimer::timeout, this, &NSWindowControllerCheckUpdateApp::TimerLoad);
    m_NewVersionTitleScrollView->hide();
    m_NewVersionTitle->hide();
    m_UpdateAppButton->hide();
    m_LoadingShow->hide();
    appearanceReady();
}

void NSWindowControllerCheckUpdateApp::Show(QObject*)
{
    present();
    CheckUpdate();
}

void NSWindowControllerCheckUpdateApp::setLanguage(int64_t)
{
    CheckUpdate();
}

void NSWindowControllerCheckUpdateApp::CheckUpdate()
{
    m_UpdateAppButton->setText(qs(NSLanguageText::CheckUpdateVie("UpdateAppBt")));
    m_CloesButton->setText(qs(NSLanguageText::CheckUpdateVie("CloesBt")));
    setTextColor(m_UpdateAppButton, Qt::black);
    setTextColor(m_CloesButton, Qt::black);

    m_isLoadUrl = true;
    m_LoadingShow->show();
    m_LoadingShow->startAnimation();
    m_NewVersionTitle->hide();
    m_UpdateAppButton->hide();
    m_NewVersionTitleScrollView->hide();
    m_UpdateInfo->clear();
    m_NSTimerLoad.start();

    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    const QUrl address(qs(NSLanguageText::URL("NewVersioneURL")));
    if (!isWebAddress(address)) {
        m_isLoadUrl = false;
        return;
    }
    m_reply = m_network->get(serviceRequest(address, m_timeoutMs));
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
}

void NSWindowControllerCheckUpdateApp::answered(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const QByteArray data = replyBody(reply);
    // An error page is no update document, whatever it holds.
    const std::optional<UpdateDocument> document =
        data.isEmpty() || !hasSuccessStatus(reply) ? std::nullopt : readUpdateDocument(data.toStdString());
    if (document && document->version && isVersion(*document->version, m_settings.GetBundleVersion()))
        showNews(*document);
    else
        m_isLoadUrl = false;
}

void NSWindowControllerCheckUpdateApp::showNews(const UpdateDocument& document)
{
    m_NewVersionTitle->setText(qs(NSLanguageText::Message("HasUpdate")));
    if (document.info)
        m_UpdateInfo->setPlainText(qs(*document.info));
    m_NewVersionTitle->show();
    m_UpdateAppButton->show();
    m_strUrlDownload = document.download;
    m_NSTimerLoad.stop();
    m_LoadingShow->stopAnimation();
    m_LoadingShow->hide();
}

void NSWindowControllerCheckUpdateApp::TimerLoad()
{
    if (m_isLoadUrl)
        return;
    m_NSTimerLoad.stop();
    m_LoadingShow->stopAnimation();
    m_LoadingShow->hide();
    m_NewVersionTitleScrollView->show();
    m_NewVersionTitle->show();
    m_UpdateAppButton->hide();
    m_NewVersionTitle->setText(qs(NSLanguageText::Message("NotUpdate")));
}

void NSWindowControllerCheckUpdateApp::UpdateButtonEvent()
{
    const QUrl address(qs(m_strUrlDownload));
    if (!m_strUrlDownload.empty() && isWebAddress(address))
        QDesktopServices::openUrl(address);
}

bool NSWindowControllerCheckUpdateApp::isVersion(const std::string& newer, const std::string& current)
{
    return versionIsNewer(newer, current);
}

void NSWindowControllerCheckUpdateApp::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    showBackgroundStrip(m_NavigationBackground, light);
    static_cast<QLabel*>(m_NewVersionTitleScrollView->widget())
        ->setPixmap(appearanceImage(QStringLiteral("v6-update_latest"), light));
}
