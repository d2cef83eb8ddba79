// What the tests of the maker's windows share: a test web server on 127.0.0.1, language files
// whose addresses point at it, settings in a temporary folder whose shipped defaults name it as
// the message server, a recorder of every address the windows hand the desktop, and waits on
// the event loop that are bounded.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyle>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Configuration.h"
#include "NSLanguageText.h"
#include "ServicesTestApp.h"
#include "TestReportServer.h"
#include "testsupport/TestImages.h"

// Takes the addresses QDesktopServices would open, for every scheme the windows use.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    OpenedAddresses()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedAddresses() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

class ServiceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeLanguageFiles();
        writeDefaults();
        NSLanguageText::shareInstance().setFolder(languages.path());
        ConfigurationEnvironment env;
        env.settingsFolder = settingsDir.file("Velmor");
        env.bundleDefaults = settingsDir.file("Configuration.plist");
        env.netRoot = settingsDir.file("no-net");
        env.routeFile = settingsDir.file("no-route");
        env.osRelease = settingsDir.file("no-os-release");
        env.localeName = "en_GB.UTF-8";
        settings = std::make_unique<Configuration>(env, NSLanguageText::shareInstance());
        settings->setLanguage(0);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(w))
                delete w;
        }
        NSLanguageText::shareInstance().setFolder({});
    }

    std::string address(const std::string& path) const { return "http://" + server.host() + path; }

    // Texts of section "URL" of the language files: the update and download addresses on the
    // test server, then what a test puts in urlOverrides before SetUp.
    std::map<std::string, std::string> urlTexts() const
    {
        std::map<std::string, std::string> urls = {{"NewVersioneURL", address("/version.json")},
                                                   {"DownloadPackageURL", address("/companion.dmg")}};
        for (const auto& [k, v] : urlOverrides)
            urls[k] = v;
        return urls;
    }
    std::map<std::string, std::string> urlOverrides;
    // More shipped defaults, such as "CompanionFolder"; set before SetUp.
    std::map<std::string, std::string> extraDefaults;

    // Runs the event loop until done() holds or the time is up; answers done().
    static bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    static void spin(int milliseconds)
    {
        waitUntil([] { return false; }, milliseconds);
    }

    // The informational messages on show, newest last.
    static std::vector<QMessageBox*> messages()
    {
        std::vector<QMessageBox*> out;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                out.push_back(box);
        }
        return out;
    }
    // Dismisses every message on show and hands back their informative texts.
    static std::vector<std::string> dismissMessages()
    {
        std::vector<std::string> texts;
        for (QMessageBox* box : messages()) {
            texts.push_back(box->informativeText().toStdString());
            box->buttons().front()->click();
        }
        QCoreApplication::processEvents();
        return texts;
    }

    static QPalette darkPalette()
    {
        QPalette p = QApplication::style()->standardPalette();
        p.setColor(QPalette::Window, QColor(40, 40, 42));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(30, 30, 32));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(140, 140, 146));
        p.setColor(QPalette::Button, QColor(50, 50, 52));
        p.setColor(QPalette::ButtonText, Qt::white);
        return p;
    }

    QApplication& app = servicesTestApp(); // before the server, whose thread runs an event loop
    TestReportServer server;
    testsupport::TempDir languages;
    testsupport::TempDir settingsDir;
    std::unique_ptr<Configuration> settings;
    OpenedAddresses opened;

private:
    void writeLanguageFiles();
    void writeDefaults();
};
