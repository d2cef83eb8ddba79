#include "NSWindowControllerFeedback.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Appearance.h"
#include "Configuration.h"
#include "ControlTweaks.h"
#include "NSLanguageText.h"
#include "ServiceWindowKit.h"
#include "UserActionAnalysis.h"

namespace {
constexpr int kWidth = 480, kHeight = 262;
QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

NSWindowControllerFeedback& NSWindowControllerFeedback::shareInstance()
{
    auto& window = loadedWindow<NSWindowControllerFeedback>();
    if (!window)
        window = new NSWindowControllerFeedback(Configuration::shareInstance(), UserActionAnalysis::shareInstance());
    return *window;
}

bool NSWindowControllerFeedback::isWindowLoaded()
{
    return !loadedWindow<NSWindowControllerFeedback>().isNull();
}

NSWindowControllerFeedback::NSWindowControllerFeedback(Configuration& settings, UserActionAnalysis& reports,
                                                       QWidget* parent)
    : ServiceWindow(kWidth, kHeight, parent), m_reports(reports)
{
    setObjectName("NSWindowControllerFeedback");
    m_NavigationBackground = new QLabel(this);
    m_TitleText = new QLabel(this);
    m_TitleText->setWordWrap(true);
    m_TitleText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont heading = m_TitleText->font();
    heading.setPointSizeF(heading.pointSizeF() + 3);
    heading.setBold(true);
    m_TitleText->setFont(heading);
    m_ContentTitleText = new QLabel(this);
    m_ContactTitleText = new QLabel(this);
    for (QLabel* label : {m_ContentTitleText, m_ContactTitleText}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->resize(88, 18);
    }
    m_Content = new QPlainTextEdit(this);
    m_Content->resize(358, 100);
    m_Contact = new QLineEdit(this);
    m_Contact->resize(358, 24);
    m_SubmitButton = new QPushButton(this);
    m_CloesButton = new QPushButton(this);
    for (QPushButton* b : {m_SubmitButton, m_CloesButton})
        makePlainButton(b);
    setBottomUpFrame(m_NavigationBackground, 0, 0, kWidth, 41);
    setBottomUpFrame(m_CloesButton, 395, 8, 75, 25);
    m_NavigationBackground->lower();
    connect(m_SubmitButton, &QPushButton::clicked, this, &NSWindowControllerFeedback::SubmitButtonEvent);
    connect(m_CloesButton, &QPushButton::clicked, this, &NSWindowControllerFeedback::CloesButtonEvent);

    setLanguage(settings.getLanguage());
    m_Content->clear();
    m_Contact->clear();
    appearanceReady();
}

void NSWindowControllerFeedback::Show(QObject*)
{
    present();
}

void NSWindowControllerFeedback::setLanguage(int64_t language)
{
    setBottomUpFrame(m_TitleText, 37, 197, 407, 55);
    setBottomUpOrigin(m_Content, 102, 97);
    setBottomUpOrigin(m_Contact, 102, 57);
    setBottomUpOrigin(m_ContentTitleText, 8, 185);
    setBottomUpOrigin(m_ContactTitleText, 8, 60);
    setBottomUpFrame(m_SubmitButton, 310, 8, 75, 25);
    if (language == 0) {
        setBottomUpOrigin(m_Content, 102, 87);
        setBottomUpOrigin(m_ContentTitleText, 8, 175);
    } else if (language == 11) {
        setBottomUpFrame(m_SubmitButton, 290, 8, 95, 25);
    }

    m_TitleText->setText(qs(NSLanguageText::FeedbackView("TitleText")));
    m_ContentTitleText->setText(qs(NSLanguageText::FeedbackView("ContentTitleText")));
    m_ContactTitleText->setText(qs(NSLanguageText::FeedbackView("ContactTitleText")));
    m_Contact->setPlaceholderText(qs(NSLanguageText::FeedbackView("Contact")));
    m_SubmitButton->setText(qs(NSLanguageText::FeedbackView("SubmitBt")));
    m_CloesButton->setText(qs(NSLanguageText::FeedbackView("CloesBt")));
    setTextColor(m_SubmitButton, Qt::black);
    setTextColor(m_CloesButton, Qt::black);
}

void NSWindowControllerFeedback::UpdateViewDarkAqua()
{
    showBackgroundStrip(m_NavigationBackground, isLightAppearance(this));
}

void NSWindowControllerFeedback::SubmitButtonEvent()
{
    const std::string content = m_Content->toPlainText().toStdString();
    if (content.empty()) {
        ShowMessageInfo("inputSuggest");
        return;
    }
    const std::string contact = m_Contact->text().toStdString();
    if (m_reports.Feedback(content, contact)) {
        close();
        ShowMessageInfo("suggestOK");
    } else {
        ShowMessageInfo("suggestFail");
    }
}

void NSWindowControllerFeedback::CloesButtonEvent()
{
    close();
}

void NSWindowControllerFeedback::ShowMessageInfo(const std::string& key)
{
    showServiceMessage(this, false, QString(), qs(NSLanguageText::Message(key)),
                       qs(NSLanguageText::FeedbackView("CloesBt")));
}
