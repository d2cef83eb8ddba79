#include "ScanLib/ScanHFS.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "DiskLib/TextConversions.h"

namespace {
const char* const kScanningJournalText = "正在扫描日志...";
}

void ScanHFS::scan(const std::string& bsdName, const std::string&, const std::string&)
{
    // The process locale is the application's, set once at start-up: name conversions on other
    // threads rely on it not changing under them.
    {
        CHFSPlusVolume volume;
        if (volume.OpenVolume(bsdName)) {
            FileRecordCount = volume.m_VolumeHeader.fileCount;
            try {
                if (!volume.ReadJournalInfoBlock()) {
                    std::printf("【日志】[异常] hfs误删除扫描异常 disk - %s\n", bsdName.c_str());
                } else if (volume.LoadJournal()) {
                    CScanJournalCallback callback(this, volume.GetJournalLiveLength(), 2, 1);
                    volume.ScanJournal(&callback);
                    callback.setPhase(2);
                    volume.ScanExpiredJournal(&callback);
                    volume.FreeJournal();
                }
            } catch (const std::exception&) {
                std::printf("【日志】hfs误删除扫描崩溃！\n");
            }
            volume.CloseVolume();
        }
    }
    if (delegate)
        delegate->scanComplete();
}

void ScanHFS::setProgress(uint64_t done, uint64_t total, const std::string& currentDir)
{
    if (delegate)
        delegate->scanProgress(done, total, currentDir);
}

bool CScanJournalCallback::IsStop() { return m_owner->isStop(); }

bool CScanJournalCallback::IsPause() { return m_owner->isPause(); }

void CScanJournalCallback::OnProgress(uint64_t done)
{
    const uint32_t step = m_phaseCount ? 100 / m_phaseCount : 100;
    uint64_t percent = 0;
    if (m_total != 0) {
        const float share = static_cast<float>(done) * static_cast<float>(step) / static_cast<float>(m_total);
        percent = share > static_cast<float>(step) ? step : static_cast<uint64_t>(share);
    }
    percent += uint64_t(step) * (m_phase > 0 ? m_phase - 1 : 0);
    m_owner->setProgress(percent, 100, kScanningJournalText);
}

void CScanJournalCallback::OnFindFile(uint32_t fileID, const std::wstring& folderPath, const std::wstring& fileName,
                                      const std::wstring& timeText, uint64_t logicalSize, HFSPlusForkData dataFork)
{
    if (!m_owner->delegate)
        return;
    auto file = std::make_shared<DeletedFile>();
    file->FileName = WStringToNSString(fileName);
    file->Path = WStringToNSString(folderPath);
    file->WriteTime = WStringToNSString(timeText);
    file->FileSize = logicalSize;
    file->FileRecord = fileID;
    file->forkData = dataFork;
    ++m_owner->FindFileCount;
    m_owner->delegate->addDeletedFile(file);
}

void CScanJournalCallback::OnAbort()
{
    if (m_owner->delegate)
        m_owner->delegate->Abort();
}
