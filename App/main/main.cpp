#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include "AppInterfaceHooks.h"
#include "Configuration.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"

namespace {

// The operating-system text of the reports: "Linux-" and the release's version, or "Linux".
std::string reportOsText(const std::string& version) { return version.empty() ? "Linux" : "Linux-" + version; }

void configureReports(Configuration& config)
{
    UserActionAnalysis& reports = UserActionAnalysis::shareInstance();
    // The Chinese-market edition reports to its own server.
    reports.SetDomainName(config.BundleValue(config.getLanguage() == 1 ? "ReportServerCN" : "ReportServer"));
    reports.SetOS(reportOsText(config.GetSysVersion()));
    reports.SetAppId(2);
    reports.SetVersion(config.GetBundleVersion());
    reports.SetChannelCode(config.Partner());
    reports.SetMachineCode(config.MachineCode());
    reports.SetReportKey(config.BundleValue("ReportKey"));
}

// The installation report until one is accepted.
void UpInstallation(Configuration& config)
{
    if (!config.isStatInstallation() &&
        UserActionAnalysis::shareInstance().ProductAction(UserActionAnalysis::Installation, true))
        config.SaveStatInstallation();
}

// One activity report a day; its date also counts as installed.
void UpActive(Configuration& config)
{
    if (!config.isStatActive() && UserActionAnalysis::shareInstance().ProductAction(UserActionAnalysis::Activity, true))
        config.SaveStatActive();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The engine reaches the interface through these from its first use on.
    installInterfaceHooks();
    Configuration& config = Configuration::shareInstance();
    configureReports(config);

    QMainWindow window;
    window.setWindowTitle("Velmor Data Recovery");
    auto* label = new QLabel("Velmor Data Recovery is starting. The main window is not built yet.");
    label->setMargin(24);
    window.setCentralWidget(label);
    window.resize(640, 240);
    window.show();
    QTimer::singleShot(0, &window, [&config] {
        UpInstallation(config);
        UpActive(config);
    });
    const int status = app.exec();
    // The queued usage events go out once, waiting for the reply, as the program ends.
    UserActionAnalysis::shareInstance().EventAction(true);
    return status;
}
