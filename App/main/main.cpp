#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "AppInterfaceHooks.h"
#include "Configuration.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The engine reaches the interface through these from its first use on.
    installInterfaceHooks();
    Configuration::shareInstance();

    QMainWindow window;
    window.setWindowTitle("Velmor Data Recovery");
    auto* label = new QLabel("Velmor Data Recovery is starting. The main window is not built yet.");
    label->setMargin(24);
    window.setCentralWidget(label);
    window.resize(640, 240);
    window.show();
    return app.exec();
}
