// Which scanner and writer serve a volume: the coordinator and the recovery dispatch look a disk's
// VolumeKind (and VolumeType) up here instead of naming the file-system classes themselves. The
// rows are in ScannerTable.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"

#include "ScanLib/DeepScanDriver.h"
#include "ScanLib/ScanDelegates.h"

// What one scan start hands to its scanner.
struct ScanRequest {
    std::string bsdName;
    std::string scanPath;
    std::string rootDir;
};

// One scanner object with the scan it runs: the coordinator sets up scanner() and calls run(),
// which returns when the walk has ended.
class ScanJob {
public:
    virtual ~ScanJob() = default;
    virtual ScannerBase& scanner() = 0;
    virtual void run(const ScanRequest& request) = 0;
};

using ScanJobFactory = std::unique_ptr<ScanJob> (*)();
using WriterFactory = std::unique_ptr<RecoverFileDelegate> (*)();

template <class S>
class DeletedScanJob final : public ScanJob {
public:
    ScannerBase& scanner() override { return m_scanner; }
    void run(const ScanRequest& r) override { m_scanner.scan(r.bsdName, r.scanPath, r.rootDir); }

private:
    S m_scanner;
};

// exFAT and FAT32 take the scan path, NTFS only the BSD name.
template <class S>
class FormattedScanJob final : public ScanJob {
public:
    ScannerBase& scanner() override { return m_scanner; }
    void run(const ScanRequest& r) override
    {
        if constexpr (requires(S& s, const std::string& text) { s.formattedScan(text, text); })
            m_scanner.formattedScan(r.bsdName, r.scanPath);
        else
            m_scanner.formattedScan(r.bsdName);
    }

private:
    S m_scanner;
};

template <class S>
std::unique_ptr<ScanJob> deletedScan()
{
    return std::make_unique<DeletedScanJob<S>>();
}

template <class S>
std::unique_ptr<ScanJob> formattedScan()
{
    return std::make_unique<FormattedScanJob<S>>();
}

template <class W>
std::unique_ptr<RecoverFileDelegate> writer()
{
    return std::make_unique<W>();
}

// A row matches a disk when volumeKind equals its VolumeKind and volumeType is kAnyVolumeType or
// equals its VolumeType (exact, case-sensitive). The first matching row serves every mode.
inline constexpr const char* kAnyVolumeType = nullptr;
enum class ScanCounters { Copy, Keep }; // Keep: the coordinator's counters stay 0 (the HFS+ scan)

struct ScannerEntry {
    const char* volumeKind;
    const char* volumeType;
    ScanJobFactory deletedScan;   // mode 0; nullptr: none
    ScanJobFactory formattedScan; // mode 2; nullptr: none
    WriterFactory writer;         // read-back and recovery; nullptr: none
    ScanCounters counters = ScanCounters::Copy;
};

class ScannerRegistry {
public:
    explicit ScannerRegistry(std::vector<ScannerEntry> entries, DeepScanDriverFactory deepScan = nullptr);

    // The rows of ScannerTable.cpp.
    static std::shared_ptr<const ScannerRegistry> builtIn();

    // Index of the first row that matches, or -1.
    int find(const std::string& volumeKind, const std::string& volumeType) const;
    const ScannerEntry* entry(const std::string& volumeKind, const std::string& volumeType) const;
    const std::vector<ScannerEntry>& entries() const { return m_entries; }
    DeepScanDriverFactory deepScan() const { return m_deepScan; }

private:
    std::vector<ScannerEntry> m_entries;
    DeepScanDriverFactory m_deepScan;
};
