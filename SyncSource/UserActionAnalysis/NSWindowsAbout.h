// The about window: the application's name centred together with its logo, the version, the
// company line and a button to the maker's web site.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "ServiceWindowKit.h"

class Configuration;
class QLabel;
class QPushButton;

class NSWindowsAbout : public ServiceWindow {
    Q_OBJECT
public:
    static NSWindowsAbout& shareInstance();
    static bool isWindowLoaded();

    explicit NSWindowsAbout(Configuration& settings, QWidget* parent = nullptr);

    void Show(QObject* sender = nullptr);
    // Texts and the placing of the name and logo.
    void setLanguage(int64_t language);
    void OfficialButtonEvent();
    // The strip behind the button: tall in the light appearance, a narrow band in the dark.
    void UpdateViewDarkAqua() override;
    static float widthForString(const std::string& text, float fontSize);

    QLabel* NavigationBackground() const { return m_NavigationBackground; }
    QLabel* ShowVersion() const { return m_ShowVersion; }
    QPushButton* OfficialButton() const { return m_OfficialButton; }
    QLabel* AppName() const { return m_AppName; }
    QLabel* CompanyTitle() const { return m_CompanyTitle; }
    QLabel* Logo() const { return m_Logo; }

private:
    Configuration& m_settings;
    QLabel* m_NavigationBackground = nullptr;
    QLabel* m_ShowVersion = nullptr;
    QPushButton* m_OfficialButton = nullptr;
    QLabel* m_AppName = nullptr;
    QLabel* m_CompanyTitle = nullptr;
    QLabel* m_Logo = nullptr;
};
