// The deleted-file scan of HFS+ and HFSX volumes: the journal's live transactions and then its
// expired area are searched for catalog file records, each reported once as a DeletedFile.
#pragma once

#include <cstdint>
#include <string>

#include "HFSLib/HFSPlusVolume.h"
#include "ScanLib/ScanDelegates.h"

class ScanHFS : public ScannerBase {
public:
    // The start folder and root text are not used: the journal is searched as a whole.
    void scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir);
    // HFS+ has no formatted-partition scan.
    void formattedScan(const std::string& bsdName) {}

    void setProgress(uint64_t done, uint64_t total, const std::string& currentDir);
};

// Bridges the journal reader's callbacks to one ScanHFS; lives on the stack of one scan. The
// scan runs in phases (live, then expired), each reporting its share of 0-100.
class CScanJournalCallback : public IScanJournalCallback {
public:
    explicit CScanJournalCallback(ScanHFS* owner, uint64_t total = 0, uint32_t phaseCount = 2, uint32_t phase = 1)
        : m_owner(owner), m_total(total), m_phaseCount(phaseCount), m_phase(phase)
    {
    }

    bool IsStop() override;
    bool IsPause() override;
    void OnProgress(uint64_t done) override;
    void OnFindFile(uint32_t fileID, const std::wstring& folderPath, const std::wstring& fileName,
                    const std::wstring& timeText, uint64_t logicalSize, HFSPlusForkData dataFork) override;
    void OnAbort() override;
    void SetTotal(uint64_t total) override { m_total = total; }

    void setPhase(uint32_t phase) { m_phase = phase; }
    uint64_t total() const { return m_total; }

private:
    ScanHFS* m_owner;
    uint64_t m_total;
    uint32_t m_phaseCount;
    uint32_t m_phase;
};
