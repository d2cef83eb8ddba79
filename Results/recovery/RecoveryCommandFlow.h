// The decisions of the recover command, from the button to the finish report, without any
// interface: the dialogs and the scan, recovery and report services come in through seams, so
// the same flow runs against Qt dialogs in the program and fake ones in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "Results/recovery/RecoveryJob.h"
#include "Results/recovery/TargetVolumeCheck.h"
#include "ScanLib/FoundFiles.h"

// Result codes of RecoveryEvent, read by the main window.
enum RecoveryEventCode : int64_t {
    kRecoveryConfirmShown = 0, // the confirmation was shown (and the command ran from there)
    kRecoveryNothingSelected = 1,
    kRecoveryScanNotPaused = 5,
};

class RecoveryDialogs {
public:
    virtual ~RecoveryDialogs() = default;
    // "RecoverWhenScanning" with OK and Cancel; true for OK.
    virtual bool askRecoverWhileScanning() = 0;
    // "CreateChildFileTitle" with the re-create-folders box (createFolders in: its state, out: as
    // the user left it); true for OK.
    virtual bool confirmRecovery(uint64_t fileCount, bool& createFolders) = 0;
    // The folder panel; nullopt when cancelled.
    virtual std::optional<std::string> chooseTargetFolder() = 0;
    // A folder that cannot be written; the only button chooses again.
    virtual void refuseTarget(TargetVolumeCheck::Verdict why) = 0;
    // "SavePathDiskTitle"; true for "ContinueBt", false for "ReSelectBt".
    virtual bool warnSameVolume() = 0;
    // The finish report; true when the user asks to open the folder.
    virtual bool showFinishReport(const RecoveryReport& report) = 0;
    // The folder could not be shown (no file manager to show it).
    virtual void folderNotOpened(const std::string& folder) {}
};

struct UsageEvent {
    std::string code;
    uint32_t times = 0;
    bool hasValue = false;
    std::string value;
    bool operator==(const UsageEvent&) const = default;
};

// The usage events of one recover command: the volume kind, "RecoverCount" and one
// "RecoverFormat" per file type.
std::vector<UsageEvent> recoveryUsageEvents(const std::string& volumeKind, const std::vector<NSFileDataPtr>& files);

class RecoveryCommandFlow {
public:
    struct Services {
        std::function<bool()> scanComplete;        // the scan header's isScanComplete
        std::function<bool()> scanPausedOrStopped; // the scan coordinator's flags
        std::function<void()> pauseScan;
        // Queues the usage report to be sent shortly (the caller reads the selection when it
        // fires and calls AddUserActionRecovery).
        std::function<void()> scheduleUsageReport;
        std::function<bool()> recoveryRunning;
        std::function<void(RecoveryRequest)> startRecovery;
        std::function<bool(const std::string& folder)> openFolder; // false when it could not be shown
        std::function<TargetVolumeCheck::Verdict(const std::string& folder, const DiskItem& scanned)> checkTarget;
    };

    RecoveryCommandFlow(RecoveryDialogs& dialogs, Services services);

    // The recover button: checks, confirmation, folder choice, folder checks and start.
    int64_t RecoveryEvent(const std::vector<NSFileDataPtr>& selection, const DiskItemPtr& disk);
    // The folder checks; false when the user wants another folder.
    bool CheckSavePathIsDiskPath(const std::string& path, const DiskItemPtr& disk);
    // Starts the recovery unless one runs; always true.
    bool SaveRecoveryFile(const std::string& path, const std::vector<NSFileDataPtr>& selection,
                          const DiskItemPtr& disk);
    // The report timer fired: the events to queue; the next command schedules a new report.
    std::vector<UsageEvent> AddUserActionRecovery(const std::string& volumeKind,
                                                  const std::vector<NSFileDataPtr>& selection);
    // The finish report of a recovery that ended.
    void SaveFileFinish(const RecoveryReport& report);

    bool isCreateChildFile() const { return m_createChildFile; }
    bool usageReportPending() const { return m_reportPending; }

private:
    // One pass from the button; nullopt when the user asked to choose the folder again.
    std::optional<int64_t> runOnce(const std::vector<NSFileDataPtr>& selection, const DiskItemPtr& disk);

    RecoveryDialogs& m_dialogs;
    Services m_services;
    bool m_createChildFile = false;
    bool m_reportPending = false;
};
