#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "App/Configuration.h"
#include "App/shell/AppServices.h"
#include "App/shell/ApplicationRun.h"
#include "DiskLib/DiskManager.h"
#include "Wizard/core/DiskListRows.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    prepareApplication(app);
    SystemAppServices services;
    DiskManager& disks = DiskManager::shareInstance();
    const DiskManagerTable table(disks);
    const int rc = [&] {
        ApplicationRun run(Configuration::shareInstance(), services, table, &disks);
        run.launch();
        const int result = app.exec();
        // A worker that did not stop in time may still use what the windows and singletons
        // hold: the process ends without tearing them down under it.
        if (!run.delegate().threadsEnded()) {
            std::fflush(nullptr);
            std::_Exit(result);
        }
        return result;
    }();
    return rc;
}
