// What the start-up and the termination set in motion besides the settings: the usage-report
// sender, the preview scratch folder, the log file, the disk watch, the workers that may still
// run at exit, the browser, the restart with administrator rights and the end of the run. SystemAppServices acts on the program's own singletons; tests
// record the calls to check their order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ProcessRunner.h"

class QUrl;

class AppServices {
public:
    virtual ~AppServices() = default;

    // Brings the program's windows in front of every other program's.
    virtual void activate() = 0;

    // The usage-report sender.
    virtual void SetDomainName(const std::string& host) = 0;
    virtual void SetOS(const std::string& os) = 0;
    virtual void SetAppId(int32_t appId) = 0;
    virtual void SetVersion(const std::string& version) = 0;
    virtual void SetChannelCode(const std::string& code) = 0;
    virtual void SetMachineCode(const std::string& code) = 0;
    virtual void SetReportKey(const std::string& key) = 0;
    // Both wait for the server's answer, at most the report layer's timeout.
    virtual bool ProductAction(int32_t type, bool wait) = 0;
    virtual bool EventAction(bool wait) = 0;

    // The preview scratch folder.
    virtual void CreatePreviewPath() = 0;
    virtual void DeleteVirtualDisk() = 0;
    virtual void DeletePreviewPath() = 0;

    // Moves the diagnostic output into this run's log file; without a data folder nothing moves.
    virtual void redirectNSlogToDocumentFolder() = 0;
    // One diagnostic line.
    virtual void log(const std::string& line) = 0;

    // Starts following the machine's disks.
    virtual void detection() = 0;

    // Tells the scan, the recovery, a scan-record save or import and the thumbnail workers to
    // stop and waits for them, all together at most the given time; false when one still runs.
    virtual bool stopRunningThreads(std::chrono::milliseconds wait) = 0;

    // Opens a web page or a folder in the user's browser or file manager; an empty address
    // opens nothing.
    virtual void openUrl(const QUrl& url) = 0;

    // Starts a program with administrator rights through the system's prompt (pkexec, from an
    // argument vector); done gets the outcome on the main thread.
    virtual void launchWithRights(const std::vector<std::string>& argv,
                                  std::function<void(const platform::LaunchResult&)> done) = 0;
    // Ends the run with this status: the event loop stops and the termination follows.
    virtual void exitRun(int status) = 0;
};

// The program's own objects behind each call.
class SystemAppServices : public AppServices {
public:
    void activate() override;
    void SetDomainName(const std::string& host) override;
    void SetOS(const std::string& os) override;
    void SetAppId(int32_t appId) override;
    void SetVersion(const std::string& version) override;
    void SetChannelCode(const std::string& code) override;
    void SetMachineCode(const std::string& code) override;
    void SetReportKey(const std::string& key) override;
    bool ProductAction(int32_t type, bool wait) override;
    bool EventAction(bool wait) override;
    void CreatePreviewPath() override;
    void DeleteVirtualDisk() override;
    void DeletePreviewPath() override;
    void redirectNSlogToDocumentFolder() override;
    void log(const std::string& line) override;
    void detection() override;
    bool stopRunningThreads(std::chrono::milliseconds wait) override;
    void openUrl(const QUrl& url) override;
    void launchWithRights(const std::vector<std::string>& argv,
                          std::function<void(const platform::LaunchResult&)> done) override;
    void exitRun(int status) override;
};
