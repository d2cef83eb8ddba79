// Recording delegates and helpers for the exFAT scan and writer tests.
#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScanLib/ScanDelegates.h"

namespace exfatscantest {

class Recorder : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t done, uint64_t total, const std::string&) override { progress.emplace_back(done, total); }
    void addDeletedFile(const DeletedFilePtr& file) override { files.push_back(file); }
    void scanComplete() override { ++completions; }
    DeletedFilePtr named(const std::string& name) const
    {
        for (const auto& f : files)
            if (f->FileName == name)
                return f;
        return nullptr;
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& f : files)
            n += f->FileName == name;
        return n;
    }
    std::vector<DeletedFilePtr> files;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    int completions = 0;
};

class ProgressLog : public RecoverFileDataSource {
public:
    void RecoverProgress(uint64_t total, uint64_t curr, const std::string&) override { steps.emplace_back(total, curr); }
    std::vector<std::pair<uint64_t, uint64_t>> steps;
};

// Asks to stop once `after` progress messages have arrived.
class StopAfter : public ScanManagerDelegate, public Recorder {
public:
    explicit StopAfter(size_t after) : m_after(after) {}
    bool isStop() override { return progress.size() >= m_after; }
    bool isPause() override { return false; }

private:
    size_t m_after;
};

inline DiskItemPtr exfatDisk(const std::string& bsdName)
{
    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = bsdName;
    disk->VolumeKind = "exfat";
    return disk;
}

// The time text of the exFAT scans for UTC seconds (the images are made with TZ=UTC).
inline std::string exfatTime(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900) + "/" + std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) +
           " " + std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min);
}

} // namespace exfatscantest
