// What the application hands the engine at start-up: the interface hooks (alerts, language
// texts, settings, picture decoding) and the main queue on the Qt event loop.
#pragma once

#include <QObject>

#include "platform/Dispatch.h"
#include "platform/InterfaceHooks.h"

// Runs blocks on the thread of the QObject it is created on (the GUI thread), in order.
class QtMainQueue : public platform::DispatchQueue {
public:
    QtMainQueue(); // create on the GUI thread
    ~QtMainQueue() override;
    void async(platform::Block block) override;
    bool isCurrentThread() const override;

private:
    QObject* m_receiver;
};

class AppInterfaceHooks : public platform::InterfaceHooks {
public:
    int runModalAlert(const platform::AlertText& alert) override;
    std::string languageText(const std::string& section, const std::string& key) override;
    int64_t languageNumber() override;
    bool isSIP() override;
    bool decodePicture(const uint8_t* data, size_t size, int maxEdge, platform::EncodedPicture& out) override;
};

// Installs both for the life of the process; call once, on the GUI thread, after the
// QApplication exists.
void installInterfaceHooks();
