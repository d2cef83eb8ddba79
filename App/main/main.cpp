#include <QApplication>

#include "AppInterfaceHooks.h"
#include "ApplicationNames.h"
#include "Configuration.h"
#include "ControlTweaks.h"
#include "DiskLib/DiskManager.h"
#include "Wizard/WizardHost.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Before any window, so title bars and message boxes name the program.
    setApplicationNames();
    // Control-C and Control-V go to the focused text field before any window shortcut.
    TextFieldCopyPaste::install(&app);
    // The engine reaches the interface through these from its first use on.
    installInterfaceHooks();
    Configuration::shareInstance();

    DiskManager& disks = DiskManager::shareInstance();
    DiskManagerTable table(disks);
    WizardHost window(table, makeScanManagerSource());
    disks.setDelegate(window.diskStep());
    disks.detection();
    window.setWindowTitle(applicationDisplayName());
    window.resize(900, 600);
    window.show();
    const int rc = app.exec();
    disks.setDelegate(nullptr);
    return rc;
}
