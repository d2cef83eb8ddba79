#include "NSWindowsAbout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "Appearance.h"
#include "Configuration.h"
#include "ControlTweaks.h"
#include "NSLanguageText.h"
#include "QtStringHelpers.h"
#include "ServiceWindowKit.h"
#include "TextFormat.h"

namespace {
constexpr int kWidth = 400, kHeight = 240, kLogoEdge = 48;
QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

NSWindowsAbout& NSWindowsAbout::shareInstance()
{
    auto& window = loadedWindow<NSWindowsAbout>();
    if (!window)
        window = new NSWindowsAbout(Configuration::shareInstance());
    return *window;
}

bool NSWindowsAbout::isWindowLoaded()
{
    return !loadedWindow<NSWindowsAbout>().isNull();
}

NSWindowsAbout::NSWindowsAbout(Configuration& settings, QWidget* parent)
    : ServiceWindow(kWidth, kHeight, parent), m_settings(settings)
{
    setObjectName("NSWindowsAbout");
    m_NavigationBackground = new QLabel(this);
    setBottomUpFrame(m_NavigationBackground, 0, -10, kWidth, 105);
    m_Logo = new QLabel(this);
    m_Logo->resize(kLogoEdge, kLogoEdge);
    m_Logo->setScaledContents(true);
    m_AppName = new QLabel(this);
    QFont name = QApplication::font();
    name.setPointSizeF(16);
    m_AppName->setFont(name);
    m_AppName->setTextFormat(Qt::PlainText);
    m_ShowVersion = new QLabel(this);
    m_ShowVersion->setAlignment(Qt::AlignCenter);
    setBottomUpFrame(m_ShowVersion, 0, 112, kWidth, 20);
    m_OfficialButton = new QPushButton(this);
    makeAccentButton(m_OfficialButton);
    setBottomUpFrame(m_OfficialButton, 40, 60, kWidth - 80, 28);
    connect(m_OfficialButton, &QPushButton::clicked, this, &NSWindowsAbout::OfficialButtonEvent);
    m_CompanyTitle = new QLabel(this);
    m_CompanyTitle->setAlignment(Qt::AlignCenter);
    QFont small = m_CompanyTitle->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    m_CompanyTitle->setFont(small);
    setBottomUpFrame(m_CompanyTitle, 0, 18, kWidth, 18);

    setLanguage(m_settings.getLanguage());
    appearanceReady();
}

void NSWindowsAbout::Show(QObject*)
{
    present();
}

void NSWindowsAbout::setLanguage(int64_t)
{
    m_ShowVersion->setText(qs(FormatText(NSLanguageText::About("ShowVersion"), {m_settings.GetBundleVersion()})));
    const QString name = QGuiApplication::applicationDisplayName();
    m_AppName->setText(name);
    const float w = widthForString(name.toStdString(), static_cast<float>(m_AppName->font().pointSizeF())) + 5;
    const int x = static_cast<int>(kWidth / 2.0 - w / 2 + m_Logo->width() / 2.0);
    setBottomUpFrame(m_AppName, x, 152, static_cast<int>(std::ceil(w)), 22);
    setBottomUpOrigin(m_Logo, x - m_Logo->width() - 5, 139);
    m_OfficialButton->setText(
        qs(FormatText(NSLanguageText::About("Official"), {NSLanguageText::URL("OfficialButton")})));
    setTextColor(m_OfficialButton, Qt::white);
    m_CompanyTitle->setText(qs(NSLanguageText::About("CompanyTitle")));
}

void NSWindowsAbout::OfficialButtonEvent()
{
    QDesktopServices::openUrl(QUrl(qs(NSLanguageText::URL("OfficialButton"))));
}

void NSWindowsAbout::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    showBackgroundStrip(m_NavigationBackground, light);
    const QRect strip = m_NavigationBackground->geometry();
    if (light)
        setBottomUpFrame(m_NavigationBackground, strip.x(), -10, strip.width(), 105);
    else
        setBottomUpFrame(m_NavigationBackground, strip.x(), 53, strip.width(), 42);
    m_Logo->setPixmap(appearanceImage(QStringLiteral("logo"), light));
}

float NSWindowsAbout::widthForString(const std::string& text, float fontSize)
{
    return WidthForString(text, fontSize);
}
