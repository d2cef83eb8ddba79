// The feedback form of every edition but the Chinese-market one: a text and an optional
// contact, sent as an encrypted feedback report. The window keeps what was typed when a send
// fails, and is emptied only when it is made.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "ServiceWindowKit.h"

class Configuration;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class UserActionAnalysis;

class NSWindowControllerFeedback : public ServiceWindow {
    Q_OBJECT
public:
    static NSWindowControllerFeedback& shareInstance();
    // Whether shareInstance has made the window; the language and appearance switches reach
    // only a window that exists.
    static bool isWindowLoaded();

    NSWindowControllerFeedback(Configuration& settings, UserActionAnalysis& reports, QWidget* parent = nullptr);

    void Show(QObject* sender = nullptr);
    // Places and labels the controls for the language.
    void setLanguage(int64_t language);
    void UpdateViewDarkAqua() override;

    void SubmitButtonEvent();
    void CloesButtonEvent();
    // The text of the key of section "Message" in an application-modal alert.
    void ShowMessageInfo(const std::string& key);

    QLabel* TitleText() const { return m_TitleText; }
    QLabel* ContentTitleText() const { return m_ContentTitleText; }
    QLabel* ContactTitleText() const { return m_ContactTitleText; }
    QPlainTextEdit* Content() const { return m_Content; }
    QLineEdit* Contact() const { return m_Contact; }
    QPushButton* SubmitButton() const { return m_SubmitButton; }
    QPushButton* CloesButton() const { return m_CloesButton; }
    QLabel* NavigationBackground() const { return m_NavigationBackground; }

private:
    UserActionAnalysis& m_reports;
    QLabel* m_NavigationBackground = nullptr;
    QLabel* m_TitleText = nullptr;
    QLabel* m_ContentTitleText = nullptr;
    QLabel* m_ContactTitleText = nullptr;
    QPlainTextEdit* m_Content = nullptr;
    QLineEdit* m_Contact = nullptr;
    QPushButton* m_SubmitButton = nullptr;
    QPushButton* m_CloesButton = nullptr;
};
