#include "Results/recovery/RecoveryJob.h"

#include <cerrno>
#include <cstdio>

#include "Results/recovery/RecoveryPlacement.h"
#include "ScanLib/ScanManager.h"

namespace {

void logLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

EngineRecoveryWriters::EngineRecoveryWriters(RecoverFileDataSource* dataSource) : m_dataSource(dataSource)
{
    m_deletel.setDataSource(dataSource);
}

bool EngineRecoveryWriters::writeDeleted(const DeletedFilePtr& file, const DiskItemPtr& disk, int folderFd,
                                         const std::string& name, int& error)
{
    return m_deletel.RecvoeryFile(file, disk, 2, false, folderFd, name, &error);
}

bool EngineRecoveryWriters::writeDeep(const DeepScanFilePtr& file, const std::string& fileName, int folderFd,
                                      const std::string& name, int& error)
{
    ScanManager& sm = ScanManager::shareInstance();
    sm.setRecoverFileDataSource(m_dataSource);
    return sm.SaveDeepFile(file, fileName, folderFd, name, &error);
}

RecoveryJob::RecoveryJob(RecoveryRequest request, std::shared_ptr<RecoveryWriters> writers)
    : m_request(std::move(request)), m_writers(std::move(writers))
{
}

std::string RecoveryJob::currentName() const
{
    std::lock_guard<std::mutex> lock(m_currentLock);
    return m_current;
}

RecoveryReport RecoveryJob::run()
{
    RecoveryReport report;
    report.target = m_request.target;
    report.total = m_request.files.size();
    RecoveryTargetFolder target;
    if (!target.open(m_request.target)) {
        report.targetMissing = true;
        return report;
    }
    for (const NSFileDataPtr& entry : m_request.files) {
        if (m_stop) {
            report.stopped = true;
            break;
        }
        if (!entry) {
            ++report.handled;
            m_handled = report.handled;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_currentLock);
            m_current = entry->FileName;
        }
        RecoveryPlace place;
        std::string failedFolder;
        const PlaceResult placed = target.place(*entry, m_request.createFolders, place, failedFolder);
        bool written = false;
        // A folder that could not be made on a full disk ends the run like a failed write.
        int error = placed == PlaceResult::TypeFolderFailed || placed == PlaceResult::PathFolderFailed ? errno : 0;
        if (placed == PlaceResult::TypeFolderFailed) {
            logLine("【日志】[恢复文件]创建子文件夹失败！[" + failedFolder + "]");
        } else if (placed == PlaceResult::PathFolderFailed) {
            logLine("【日志】[恢复文件]创建文件失败 -- 文件路径：" + failedFolder);
        } else if (placed == PlaceResult::Placed && entry->_DeepScanFile) {
            logLine("开始恢复 [深度扫描]- 路径[" + place.path + "] 名称[" + entry->FileName + "]");
            written = m_writers->writeDeep(entry->_DeepScanFile, entry->FileName, place.folder.get(), place.name, error);
            logLine("开始恢复 [深度扫描]- 恢复完成");
        } else if (placed == PlaceResult::Placed && entry->_DeletedFile) {
            logLine("开始恢复 [误删除扫描】- 路径[" + entry->_DeletedFile->Path + "] 名称[" +
                    entry->_DeletedFile->FileName + "]");
            written = m_writers->writeDeleted(entry->_DeletedFile, m_request.disk, place.folder.get(), place.name, error);
            logLine("开始恢复 [误删除扫描]- 恢复完成");
        }
        if (placed == PlaceResult::Placed && !written)
            logLine("【日志】[恢复文件]保存文件失败！[" + place.path + "]");
        ++report.handled;
        if (written)
            ++report.written;
        else
            ++report.failed;
        m_handled = report.handled;
        if (isDiskFull(error)) {
            report.diskFull = true;
            break;
        }
    }
    return report;
}
