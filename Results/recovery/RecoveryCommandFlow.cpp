#include "Results/recovery/RecoveryCommandFlow.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "App/core/StringHelpers.h"

std::vector<UsageEvent> recoveryUsageEvents(const std::string& volumeKind, const std::vector<NSFileDataPtr>& files)
{
    std::string kind = volumeKind;
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::vector<UsageEvent> events{{kind, 1, false, ""},
                                   {"RecoverCount", static_cast<uint32_t>(files.size()), false, ""}};
    std::map<std::string, uint32_t> perType;
    for (const NSFileDataPtr& f : files)
        if (f)
            ++perType[VerifyFileType(Suffix(f->FileName))];
    for (const auto& [type, count] : perType)
        events.push_back({"RecoverFormat", count, true, type});
    return events;
}

RecoveryCommandFlow::RecoveryCommandFlow(RecoveryDialogs& dialogs, Services services)
    : m_dialogs(dialogs), m_services(std::move(services))
{
}

int64_t RecoveryCommandFlow::RecoveryEvent(const std::vector<NSFileDataPtr>& selection, const DiskItemPtr& disk)
{
    // Each "choose again" starts the command anew, as a fresh press of the button would.
    for (;;) {
        if (std::optional<int64_t> code = runOnce(selection, disk))
            return *code;
    }
}

std::optional<int64_t> RecoveryCommandFlow::runOnce(const std::vector<NSFileDataPtr>& selection,
                                                    const DiskItemPtr& disk)
{
    if (!m_reportPending) {
        m_reportPending = true;
        if (m_services.scheduleUsageReport)
            m_services.scheduleUsageReport();
    }
    if (selection.empty())
        return kRecoveryNothingSelected;
    const bool scanRunning = m_services.scanComplete && !m_services.scanComplete() &&
                             !(m_services.scanPausedOrStopped && m_services.scanPausedOrStopped());
    if (scanRunning) {
        if (!m_dialogs.askRecoverWhileScanning())
            return kRecoveryScanNotPaused;
        if (m_services.pauseScan)
            m_services.pauseScan();
    }
    bool createFolders = true; // the box starts ticked every time
    if (!m_dialogs.confirmRecovery(selection.size(), createFolders))
        return kRecoveryConfirmShown;
    m_createChildFile = createFolders;
    const std::optional<std::string> folder = m_dialogs.chooseTargetFolder();
    if (!folder || folder->empty())
        return kRecoveryConfirmShown;
    if (!CheckSavePathIsDiskPath(*folder, disk))
        return std::nullopt;
    SaveRecoveryFile(*folder, selection, disk);
    return kRecoveryConfirmShown;
}

bool RecoveryCommandFlow::CheckSavePathIsDiskPath(const std::string& path, const DiskItemPtr& disk)
{
    using Verdict = TargetVolumeCheck::Verdict;
    const Verdict v = m_services.checkTarget && disk ? m_services.checkTarget(path, *disk) : Verdict::Fine;
    if (v == Verdict::NotWritable || v == Verdict::NtfsNotWritable) {
        m_dialogs.refuseTarget(v);
        return false;
    }
    if (v == Verdict::SameVolume)
        return m_dialogs.warnSameVolume();
    return true;
}

bool RecoveryCommandFlow::SaveRecoveryFile(const std::string& path, const std::vector<NSFileDataPtr>& selection,
                                           const DiskItemPtr& disk)
{
    if (m_services.recoveryRunning && m_services.recoveryRunning())
        return true;
    if (m_services.startRecovery)
        m_services.startRecovery(RecoveryRequest{selection, path, m_createChildFile, disk});
    return true;
}

std::vector<UsageEvent> RecoveryCommandFlow::AddUserActionRecovery(const std::string& volumeKind,
                                                                   const std::vector<NSFileDataPtr>& selection)
{
    m_reportPending = false;
    return recoveryUsageEvents(volumeKind, selection);
}

void RecoveryCommandFlow::SaveFileFinish(const RecoveryReport& report)
{
    if (m_dialogs.showFinishReport(report) && m_services.openFolder && !m_services.openFolder(report.target))
        m_dialogs.folderNotOpened(report.target);
}
