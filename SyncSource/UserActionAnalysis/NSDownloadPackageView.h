// The offer of the companion for recovering data from phones: when the companion is in its
// install folder the one button starts it; otherwise the button downloads its package into the
// "Rivoda-IOS" folder of the Downloads folder and then shows it there for the user to install.
// The program never runs or opens the downloaded package itself.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "Appearance.h"
#include "CompanionDownload.h"

#include "ServiceWindowKit.h"

class Configuration;
class QLabel;
class QPushButton;
class ThemedProgressBar;

class NSDownloadPackageViewDelegate {
public:
    virtual ~NSDownloadPackageViewDelegate() = default;
    // After the window has closed.
    virtual void NSDownloadPackageView_CloseEvent() {}
};

// The window's panel: a white rounded rectangle inset 100 at the sides, 65 at the top and 75
// at the bottom, on the window's own background.
class NSDownloadPackageViewColor : public AppearanceView {
    Q_OBJECT
public:
    using AppearanceView::AppearanceView;
    QRect panelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class NSDownloadPackageView : public ServiceWindow {
    Q_OBJECT
public:
    enum DownloadState : int64_t { Idle = 0, Downloading = 1, Downloaded = 2, Installed = 3, Failed = 4 };

    static NSDownloadPackageView& shareInstance();
    static bool isWindowLoaded();

    explicit NSDownloadPackageView(Configuration& settings, QWidget* parent = nullptr);

    // Shows the window and looks for the companion.
    void DownloadPackage(QObject* sender);
    // New texts and a new look for the companion, without showing the window.
    void setLanguage(int64_t language);
    void RunButtonEvent();
    // The 3-second look into the install folder, until the companion is there.
    void Check();
    void closeWin();
    // The panel is white in both appearances.
    void UpdateViewDarkAqua() override {}

    void setDelegate(NSDownloadPackageViewDelegate* delegate) { m_delegate = delegate; }
    NSDownloadPackageViewDelegate* delegate() const { return m_delegate; }

    // The companion's install folder: the "CompanionFolder" setting, "~/" standing for the home
    // folder. Linux has no one folder of applications.
    QString companionFolder() const;
    // Where downloads go; the user's Downloads folder unless set.
    void setDownloadsFolder(const QString& folder) { m_downloadsFolder = folder; }
    // The package's path: strRunAppName without any ".app", with ".dmg", in the "Rivoda-IOS"
    // folder of the downloads folder.
    QString packagePath() const;
    CompanionDownload& download() { return m_download; }

    int64_t eDownloadState() const { return m_eDownloadState; }
    bool isCheck() const { return m_isCheck; }
    const QString& strRunAppName() const { return m_strRunAppName; }
    const QString& strRunAppAddress() const { return m_strRunAppAddress; }
    const QString& strDownloadAddress() const { return m_strDownloadAddress; }
    const QString& strOpenAddress() const { return m_strOpenAddress; }
    int64_t totalLength() const { return m_totalLength; }
    int64_t currentLength() const { return m_currentLength; }
    QLabel* iPhoenRecoveryTitle() const { return m_iPhoenRecoveryTitle; }
    QLabel* iPhoneRecoveryInstructions() const { return m_iPhoneRecoveryInstructions; }
    QPushButton* RunButton() const { return m_RunButton; }
    ThemedProgressBar* Progress() const { return m_Progress; }
    QLabel* ProgressBackground() const { return m_ProgressBackground; }
    NSDownloadPackageViewColor* View() const { return m_View; }
    const QTimer& TimerCheck() const { return m_TimerCheck; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void readAddresses();
    void setTexts();
    void lookForCompanion(bool opening);
    void setRunTitle(const char* key);
    void startDownload();
    void downloadProgressed(qint64 current, qint64 total);
    void downloadFinished(bool saved);
    void endDownloadDisplay();

    Configuration& m_settings;
    NSDownloadPackageViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_showSender;
    CompanionDownload m_download;
    QString m_downloadsFolder;
    int64_t m_eDownloadState = Idle;
    bool m_isCheck = true;
    QString m_strRunAppName;
    QString m_strRunAppAddress;
    QString m_strDownloadAddress;
    QString m_strOpenAddress;
    int64_t m_totalLength = 0;
    int64_t m_currentLength = 0;
    QTimer m_TimerCheck;
    NSDownloadPackageViewColor* m_View = nullptr;
    QLabel* m_iPhoenRecoveryTitle = nullptr;
    QLabel* m_iPhoneRecoveryInstructions = nullptr;
    QPushButton* m_RunButton = nullptr;
    ThemedProgressBar* m_Progress = nullptr;
    QLabel* m_ProgressBackground = nullptr;
};
