#include "ScanLib/ScannerRegistry.h"

#include <cstring>

// The rows and the deep-scan driver of ScannerTable.cpp.
extern const std::vector<ScannerEntry> kScannerTable;
extern const DeepScanDriverFactory kDeepScanDriver;

ScannerRegistry::ScannerRegistry(std::vector<ScannerEntry> entries, DeepScanDriverFactory deepScan)
    : m_entries(std::move(entries)), m_deepScan(deepScan)
{
}

std::shared_ptr<const ScannerRegistry> ScannerRegistry::builtIn()
{
    static const auto registry = std::make_shared<const ScannerRegistry>(kScannerTable, kDeepScanDriver);
    return registry;
}

int ScannerRegistry::find(const std::string& volumeKind, const std::string& volumeType) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const ScannerEntry& e = m_entries[i];
        if (!e.volumeKind || volumeKind != e.volumeKind)
            continue;
        if (e.volumeType == kAnyVolumeType || volumeType == e.volumeType)
            return static_cast<int>(i);
    }
    return -1;
}

const ScannerEntry* ScannerRegistry::entry(const std::string& volumeKind, const std::string& volumeType) const
{
    const int i = find(volumeKind, volumeType);
    return i < 0 ? nullptr : &m_entries[static_cast<size_t>(i)];
}
