// The update check: every showing fetches the update document of the language's address and
// either tells of a newer version, with its description and a button to its download page in
// the browser, or says within a second of the outcome that there is none. It never downloads
// anything itself.
#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "ServiceRequests.h"

#include "ServiceWindowKit.h"

class Configuration;
class LoadingIndicator;
class QLabel;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
struct UpdateDocument;

class NSWindowControllerCheckUpdateApp : public ServiceWindow {
    Q_OBJECT
public:
    static NSWindowControllerCheckUpdateApp& shareInstance();
    static bool isWindowLoaded();

    explicit NSWindowControllerCheckUpdateApp(Configuration& settings, QWidget* parent = nullptr);

    void Show(QObject* sender = nullptr);
    // Checks again, re-labelling the buttons.
    void setLanguage(int64_t language);
    // Starts a fresh check; the reply of an earlier one is dropped unread.
    void CheckUpdate();
    void TimerLoad();
    void UpdateButtonEvent();
    static bool isVersion(const std::string& newer, const std::string& current);
    void UpdateViewDarkAqua() override;

    void setRequestTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    bool isLoadUrl() const { return m_isLoadUrl; }
    const std::string& strUrlDownload() const { return m_strUrlDownload; }
    QLabel* NavigationBackground() const { return m_NavigationBackground; }
    QScrollArea* NewVersionTitleScrollView() const { return m_NewVersionTitleScrollView; }
    QLabel* NewVersionTitle() const { return m_NewVersionTitle; }
    QPlainTextEdit* UpdateInfo() const { return m_UpdateInfo; }
    QPushButton* UpdateAppButton() const { return m_UpdateAppButton; }
    QPushButton* CloesButton() const { return m_CloesButton; }
    LoadingIndicator* LoadingShow() const { return m_LoadingShow; }
    const QTimer& NSTimerLoad() const { return m_NSTimerLoad; }

private:
    void answered(QNetworkReply* reply);
    void showNews(const UpdateDocument& document);

    Configuration& m_settings;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply; // the current check's
    int m_timeoutMs = kServiceRequestTimeoutMs;
    // Written by the reply and read by the timer, both on the interface thread.
    bool m_isLoadUrl = false;
    std::string m_strUrlDownload;
    QTimer m_NSTimerLoad;
    QLabel* m_NavigationBackground = nullptr;
    QScrollArea* m_NewVersionTitleScrollView = nullptr;
    QLabel* m_NewVersionTitle = nullptr;
    QPlainTextEdit* m_UpdateInfo = nullptr;
    QPushButton* m_UpdateAppButton = nullptr;
    QPushButton* m_CloesButton = nullptr;
    LoadingIndicator* m_LoadingShow = nullptr;
};
