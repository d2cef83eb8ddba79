// The process's list of disks and partitions, kept up to date from the system's block-device
// events. Records are filed by kernel name in three dictionaries under one lock; arrivals and
// removals are handled on the main queue, where the delegate hears of removable media.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "DiskLib/DiskSource.h"
#include "DiskLib/MountInfo.h"
#include "platform/RawDevice.h"

class DiskManager;

// Both operations run on the main queue; the defaults do nothing.
class DiskManagerDelegate {
public:
    virtual ~DiskManagerDelegate() = default;
    virtual void removableDiskAppeared(DiskManager* manager, const DiskItemPtr& diskItem, const std::string& bsdName,
                                       const std::string& volumeName, const std::string& volumeKind)
    {
    }
    // volumeKind is the file-system type as the system reported it, not our kind.
    virtual void removableDiskDisappeared(DiskManager* manager, const std::string& bsdName,
                                          const std::string& volumeName, const std::string& volumeKind)
    {
    }
};

class DiskManager {
public:
    // The one manager of the process, over the Linux source.
    static DiskManager& shareInstance();

    explicit DiskManager(std::unique_ptr<DiskSource> source);
    ~DiskManager();
    DiskManager(const DiskManager&) = delete;
    DiskManager& operator=(const DiskManager&) = delete;

    // Starts following the system: the devices present now are reported through the main queue,
    // then each arrival and removal as it happens. Call once, on the main thread.
    void detection();

    uint64_t getDiskCount() const;
    std::vector<std::string> getAllBSDName() const;
    DiskItemPtr getDiskItem(const std::string& bsdName) const;
    uint64_t getLocalDiskCount() const;
    std::vector<std::string> getLocalBSDName() const;
    DiskItemPtr getLocalDiskItem(const std::string& bsdName) const;
    uint64_t getRemovableDiskCount() const;
    std::vector<std::string> getRemovableBSDName() const;
    DiskItemPtr getRemovableDiskItem(const std::string& bsdName) const;

    // The record of the volume that holds the path: the one whose device is the path's st_dev,
    // else the one mounted at the deepest mount point that holds the path by whole components.
    DiskItemPtr getPathDiskItem(const std::string& path) const;

    void addDisk(const DiskItemPtr& item, const std::string& bsdName);
    void addLocalDisk(const DiskItemPtr& item, const std::string& bsdName);
    void addRemovableDisk(const DiskItemPtr& item, const std::string& bsdName);
    void removeDisk(const std::string& bsdName);
    void clear();

    DiskManagerDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(DiskManagerDelegate* delegate) { m_delegate.store(delegate); }

    // The handlers of the main queue, public so that the application may replay a device.
    // True when the device was filed.
    bool DiskAppearedCallback(const DiskDescription& description);
    void DiskDisappearedCallback(const DiskEvent& event);

private:
    struct Reported { // what the system said at arrival, for the removal report
        std::string fsType;
        std::string volumeName;
        unsigned major = 0, minor = 0;
        bool hasDevNumber = false;
    };

    void handleEvent(const DiskEvent& event);
    void refreshMounts();
    void watch();
    void post(DiskEvent event);
    void fileRecord(const DiskItemPtr& item, const Reported& reported);
    DiskItemPtr recordOfDevice(unsigned major, unsigned minor) const;

    std::unique_ptr<DiskSource> m_source;
    mutable std::mutex m_lock; // guards the three dictionaries and m_reported
    std::map<std::string, DiskItemPtr> m_arrDisk;
    std::map<std::string, DiskItemPtr> m_LocalDisk;
    std::map<std::string, DiskItemPtr> m_RemovableDisk;
    std::map<std::string, Reported> m_reported;
    std::atomic<DiskManagerDelegate*> m_delegate{nullptr};

    bool m_detecting = false;
    platform::FileDescriptor m_stopFd;
    std::thread m_watcher;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // blocks still queued check it
};
