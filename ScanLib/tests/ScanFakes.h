// Fake scanners, a fake deep-scan driver and recording delegates for the coordinator's tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScanLib/DeepScanDriver.h"
#include "ScanLib/ScanDelegates.h"
#include "ScanLib/ScannerRegistry.h"

namespace fakes {

// What the fake scanners did, for the test to read.
struct Record {
    std::mutex lock;
    std::vector<std::string> calls; // "<scanner>.<operation> bsd|path|root"
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<uint64_t> units{0};
    // How a fake scanner behaves.
    std::atomic<bool> completes{true};   // sends scanComplete at its end
    std::atomic<bool> loopsUntilStop{false};
    std::atomic<bool> sendsTwice{false}; // sends scanComplete twice

    void clear()
    {
        std::lock_guard<std::mutex> l(lock);
        calls.clear();
        running = 0;
        maxRunning = 0;
        units = 0;
        completes = true;
        loopsUntilStop = false;
        sendsTwice = false;
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> l(lock);
        return calls;
    }
};

inline Record& record()
{
    static Record r;
    return r;
}

// A scanner named N with the counters 1, 2, 3 (times N's number), following the polling contract.
template <int N>
class FakeScanner : public ScannerBase {
public:
    static std::string name() { return "scanner" + std::to_string(N); }

    void scan(const std::string& bsd, const std::string& path, const std::string& root)
    {
        walk(name() + ".scan " + bsd + "|" + path + "|" + root);
    }
    void formattedScan(const std::string& bsd, const std::string& path)
    {
        walk(name() + ".formattedScan " + bsd + "|" + path);
    }

protected:
    void walk(const std::string& call)
    {
        Record& r = record();
        {
            std::lock_guard<std::mutex> l(r.lock);
            r.calls.push_back(call);
        }
        const int now = ++r.running;
        int seen = r.maxRunning;
        while (now > seen && !r.maxRunning.compare_exchange_weak(seen, now)) {
        }
        FileRecordCount = 1 * N;
        FindFileCount = 2 * N;
        IgnoreFileCount = 3 * N;
        do {
            isPause();
            if (isStop())
                break;
            ++r.units;
            if (delegate)
                delegate->scanProgress(r.units, 0, "/");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (r.loopsUntilStop);
        --r.running;
        if (r.completes && delegate) {
            delegate->scanComplete();
            if (r.sendsTwice)
                delegate->scanComplete();
        }
    }
};

// A scanner whose formatted scan takes only the BSD name, as the NTFS one does.
class FakeNameOnlyScanner : public FakeScanner<9> {
public:
    void formattedScan(const std::string& bsd) { walk("scanner9.formattedScan " + bsd); }
};

// Collects every message of both result protocols.
class RecordingDelegate : public DeletedFileDelegate, public SuperRecoverDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override { ++progress; }
    void addDeletedFile(const DeletedFilePtr&) override { ++files; }
    void scanComplete() override { note(completes); }
    void Abort() override { ++aborts; }
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr&) override { ++files; }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override { note(diskCompletes); }
    void deepError() override { note(errors); }
    void deepThreadCancel() override { ++cancels; }

    int endings() const { return completes + diskCompletes + errors; }
    // Waits up to the bound for n endings in all.
    bool waitForEndings(int n, std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> l(m_lock);
        return m_changed.wait_for(l, bound, [&] { return endings() >= n; });
    }

    std::atomic<int> progress{0}, files{0}, completes{0}, aborts{0}, diskCompletes{0}, errors{0}, cancels{0};

private:
    void note(std::atomic<int>& counter)
    {
        std::lock_guard<std::mutex> l(m_lock);
        ++counter;
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// A deep-scan driver whose scan does what the test asks of it.
struct DeepRecord {
    std::mutex lock;
    std::vector<std::string> calls;
    std::function<void(DeepScanDriver&)> behaviour; // run by scan(); nullptr: complete at once
    void clear()
    {
        std::lock_guard<std::mutex> l(lock);
        calls.clear();
        behaviour = nullptr;
    }
};

inline DeepRecord& deepRecord()
{
    static DeepRecord r;
    return r;
}

class FakeDeepDriver : public DeepScanDriver {
public:
    void setVolumeType(uint64_t v) override { log("volumeType " + std::to_string(v)); }
    void setClusterSize(uint64_t v) override { log("clusterSize " + std::to_string(v)); }
    void initFileSupport(const std::vector<std::string>* types) override
    {
        std::string s = "types";
        if (types)
            for (const auto& t : *types)
                s += " " + t;
        log(s);
    }
    void setBlock(int64_t v) override { log("block " + std::to_string(v)); }
    void setWholeDiskName(const std::string& name) override { log("wholeDisk " + name); }
    void scan(const std::string& bsd, int64_t s, int64_t e, int64_t o) override
    {
        log("scan " + bsd + " " + std::to_string(s) + " " + std::to_string(e) + " " + std::to_string(o));
        std::function<void(DeepScanDriver&)> b;
        {
            std::lock_guard<std::mutex> l(deepRecord().lock);
            b = deepRecord().behaviour;
        }
        if (b)
            b(*this);
        else if (delegate)
            delegate->deepScanDiskComplete();
    }
    uint64_t getFindedFileCount() override { return 7; }
    PreviewPtr getPreview(const DeepScanFile&, int) override { return nullptr; }
    PreviewBytes getPreviewThumbnail(const DeepScanFile&, int) override { return nullptr; }

private:
    void log(const std::string& s)
    {
        std::lock_guard<std::mutex> l(deepRecord().lock);
        deepRecord().calls.push_back(s);
    }
};

// The coordinator's rows as the file-system scanners will register them, with fakes in their place.
inline std::shared_ptr<const ScannerRegistry> fakeRegistry(DeepScanDriverFactory deep = deepScanDriver<FakeDeepDriver>)
{
    return std::make_shared<const ScannerRegistry>(
        std::vector<ScannerEntry>{
            {"exfat", kAnyVolumeType, deletedScan<FakeScanner<1>>, formattedScan<FakeScanner<1>>, nullptr},
            {"msdos", "MS-DOS (FAT32)", deletedScan<FakeScanner<2>>, formattedScan<FakeScanner<2>>, nullptr},
            {"ntfs", kAnyVolumeType, deletedScan<FakeNameOnlyScanner>, formattedScan<FakeNameOnlyScanner>, nullptr},
            {"hfs+", kAnyVolumeType, deletedScan<FakeScanner<4>>, nullptr, nullptr, ScanCounters::Keep},
            {"hfs", kAnyVolumeType, deletedScan<FakeScanner<4>>, nullptr, nullptr, ScanCounters::Keep},
            {"apfs", kAnyVolumeType, deletedScan<FakeScanner<4>>, nullptr, nullptr, ScanCounters::Keep},
        },
        deep);
}

} // namespace fakes
