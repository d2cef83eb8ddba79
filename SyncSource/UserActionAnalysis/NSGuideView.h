// The first-run guide: recovery from this computer or from a phone. The choice goes to the
// delegate (the main view); choosing this computer also marks the guide as done, so it shows
// only until then.
#pragma once

#include <QWidget>
#include <cstdint>

#include "Appearance.h"

class Configuration;
class QLabel;
class QPushButton;

class NSGuideViewDelegate {
public:
    virtual ~NSGuideViewDelegate() = default;
    virtual void SelectPCRecovery() {}
    virtual void SelectMobileRecovery() {}
};

class NSGuideView : public AppearanceView {
    Q_OBJECT
public:
    static constexpr int kWidth = 680, kHeight = 420;

    // The guide made last and still alive; null before one is made.
    static NSGuideView* shareInstance();

    explicit NSGuideView(Configuration& settings, QWidget* parent = nullptr);
    ~NSGuideView() override;

    void setLanguage(int64_t language);
    void GuidePC_Bt_Event();
    void GuideIOS_Bt_Event();
    // Closes the window that holds the guide.
    void CloseGuide();
    // Outside the Chinese-market edition, sets the exception flag of the settings.
    void ExceptionPrompt();

    void setDelegate(NSGuideViewDelegate* delegate) { m_delegate = delegate; }
    NSGuideViewDelegate* delegate() const { return m_delegate; }

    QLabel* GuideTitle() const { return m_GuideTitle; }
    QLabel* GuidePCTitle() const { return m_GuidePCTitle; }
    QLabel* GuidePCText() const { return m_GuidePCText; }
    QLabel* GuideIOSTitle() const { return m_GuideIOSTitle; }
    QLabel* GuideIOSText() const { return m_GuideIOSText; }
    QPushButton* GuidePC_Bt() const { return m_GuidePC_Bt; }
    QPushButton* GuideIOS_Bt() const { return m_GuideIOS_Bt; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPushButton* makeChoice(int x, const char* pictureName, QLabel*& title, QLabel*& text);
    void applyAppearance();

    Configuration& m_settings;
    NSGuideViewDelegate* m_delegate = nullptr;
    QLabel* m_GuideTitle = nullptr;
    QLabel* m_GuidePCTitle = nullptr;
    QLabel* m_GuidePCText = nullptr;
    QLabel* m_GuideIOSTitle = nullptr;
    QLabel* m_GuideIOSText = nullptr;
    QPushButton* m_GuidePC_Bt = nullptr;
    QPushButton* m_GuideIOS_Bt = nullptr;
};
