#include "NSGuideView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Configuration.h"
#include "NSLanguageText.h"

namespace {

constexpr int kChoiceWidth = 270, kChoiceHeight = 250, kChoiceTop = 112;
NSGuideView* s_guide = nullptr;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

NSGuideView* NSGuideView::shareInstance()
{
    return s_guide;
}

NSGuideView::NSGuideView(Configuration& settings, QWidget* parent) : AppearanceView(parent), m_settings(settings)
{
    setObjectName("NSGuideView");
    setFixedSize(kWidth, kHeight);
    m_GuideTitle = new QLabel(this);
    m_GuideTitle->setAlignment(Qt::AlignCenter);
    QFont heading = m_GuideTitle->font();
    heading.setPointSizeF(20);
    m_GuideTitle->setFont(heading);
    m_GuideTitle->setGeometry(0, 44, kWidth, 40);
    m_GuidePC_Bt = makeChoice(60, "v6-guide_pc", m_GuidePCTitle, m_GuidePCText);
    m_GuideIOS_Bt = makeChoice(kWidth - 60 - kChoiceWidth, "v6-guide_ios", m_GuideIOSTitle, m_GuideIOSText);
    connect(m_GuidePC_Bt, &QPushButton::clicked, this, &NSGuideView::GuidePC_Bt_Event);
    connect(m_GuideIOS_Bt, &QPushButton::clicked, this, &NSGuideView::GuideIOS_Bt_Event);
    s_guide = this;
    setLanguage(m_settings.getLanguage());
    applyAppearance();
}

NSGuideView::~NSGuideView()
{
    if (s_guide == this)
        s_guide = nullptr;
}

QPushButton* NSGuideView::makeChoice(int x, const char* pictureName, QLabel*& title, QLabel*& text)
{
    auto* choice = new QPushButton(this);
    choice->setGeometry(x, kChoiceTop, kChoiceWidth, kChoiceHeight);
    choice->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(choice);
    column->setContentsMargins(22, 24, 22, 20);
    column->setSpacing(10);
    auto* picture = new QLabel(choice);
    picture->setObjectName("picture");
    picture->setProperty("pictureName", QString::fromLatin1(pictureName));
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedHeight(96);
    title = new QLabel(choice);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setPointSizeF(bold.pointSizeF() + 4);
    bold.setBold(true);
    title->setFont(bold);
    text = new QLabel(choice);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    for (QLabel* label : {picture, title, text}) {
        // Clicks anywhere on the choice reach its button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    column->addStretch();
    return choice;
}

void NSGuideView::setLanguage(int64_t)
{
    m_GuideTitle->setText(qs(NSLanguageText::UiText("GuideTitle")));
    m_GuidePCTitle->setText(qs(NSLanguageText::UiText("GuidePCTitle")));
    m_GuidePCText->setText(qs(NSLanguageText::UiText("GuidePCText")));
    m_GuideIOSTitle->setText(qs(NSLanguageText::UiText("GuideIOSTitle")));
    m_GuideIOSText->setText(qs(NSLanguageText::UiText("GuideIOSText")));
}

void NSGuideView::GuidePC_Bt_Event()
{
    m_settings.SaveGuide();
    if (m_delegate)
        m_delegate->SelectPCRecovery();
    CloseGuide();
    ExceptionPrompt();
}

void NSGuideView::GuideIOS_Bt_Event()
{
    // Not marked as done: the guide comes back when the companion's window closes.
    if (m_delegate)
        m_delegate->SelectMobileRecovery();
    CloseGuide();
}

void NSGuideView::CloseGuide()
{
    window()->close();
}

void NSGuideView::ExceptionPrompt()
{
    if (m_settings.getLanguage() != 1)
        m_settings.SetException(true);
}

void NSGuideView::applyAppearance()
{
    const bool light = isLight();
    const QString face = light ? QStringLiteral("white") : QStringLiteral("rgb(46, 48, 52)");
    const QString edge = light ? QStringLiteral("rgb(218, 222, 228)") : QStringLiteral("rgb(70, 74, 80)");
    const QString sheet =
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 14px; }"
                       "QPushButton:hover { border: 2px solid rgb(45, 118, 220); }"
                       "QPushButton:pressed { background: %3; }")
            .arg(face, edge, light ? QStringLiteral("rgb(238, 243, 251)") : QStringLiteral("rgb(56, 60, 66)"));
    const QColor heading = light ? QColor(30, 32, 36) : QColor(236, 238, 242);
    const QColor body = light ? QColor(100, 106, 116) : QColor(170, 176, 186);
    for (QPushButton* choice : {m_GuidePC_Bt, m_GuideIOS_Bt}) {
        choice->setStyleSheet(sheet);
        auto* picture = choice->findChild<QLabel*>("picture");
        picture->setPixmap(appearanceImage(picture->property("pictureName").toString(), light));
    }
    for (QLabel* label : {m_GuideTitle, m_GuidePCTitle, m_GuideIOSTitle, m_GuidePCText, m_GuideIOSText}) {
        const bool isBody = label == m_GuidePCText || label == m_GuideIOSText;
        label->setStyleSheet(
            QStringLiteral("background: transparent; color: %1;").arg((isBody ? body : heading).name()));
    }
}

void NSGuideView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), isLight() ? QColor(242, 244, 247) : darkPanelColour());
}

void NSGuideView::changeEvent(QEvent* event)
{
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && m_GuidePC_Bt)
        applyAppearance();
    AppearanceView::changeEvent(event);
}
