// A disk source fed from tables: sysfs attribute texts, udev properties and mountinfo text, with
// events delivered through an eventfd like the real monitor's socket.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#include "DiskLib/DiskSource.h"
#include "DiskLib/SysfsBlock.h"

struct FakeDevice {
    SysfsBlockEntry sysfs;
    std::map<std::string, std::string> properties;
    int partitionTableEntries = -1; // what blkid would count
};

class FakeDiskSource : public DiskSource {
public:
    ~FakeDiskSource() override { stopMonitor(); }

    void put(const FakeDevice& d)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_devices[d.sysfs.name] = d;
    }
    void drop(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_devices.erase(name);
    }
    void setMountInfo(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mountInfo = text;
    }
    void setFree(const std::string& mountPoint, uint64_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_free[mountPoint] = bytes;
    }
    // Queues an event for the watcher thread and wakes it.
    void emit(const DiskEvent& e)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_events.push_back(e);
        }
        const uint64_t one = 1;
        if (::write(m_fd, &one, sizeof one) < 0)
            return;
    }

    std::vector<std::string> deviceNames() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> names;
        for (const auto& kv : m_devices)
            names.push_back(kv.first);
        return names;
    }
    bool describe(const std::string& name, DiskDescription& out) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_devices.find(name);
        if (it == m_devices.end())
            return false;
        out = DiskDescription();
        fillFromSysfs(it->second.sysfs, out);
        out.properties = it->second.properties;
        out.partitionTableEntries = it->second.partitionTableEntries;
        return true;
    }
    std::string mountInfo() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_mountInfo;
    }
    bool freeBytes(const std::string& mountPath, uint64_t& out) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_free.find(mountPath);
        if (it == m_free.end())
            return false;
        out = it->second;
        return true;
    }
    bool startMonitor() override
    {
        if (m_fd < 0)
            m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return m_fd >= 0;
    }
    int eventFd() const override { return m_fd; }
    int mountsFd() const override { return -1; }
    std::vector<DiskEvent> readEvents() override
    {
        uint64_t count = 0;
        if (::read(m_fd, &count, sizeof count) < 0)
            count = 0;
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<DiskEvent> out(m_events.begin(), m_events.end());
        m_events.clear();
        return out;
    }
    void stopMonitor() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    std::mutex m_lock;
    std::map<std::string, FakeDevice> m_devices;
    std::string m_mountInfo;
    std::map<std::string, uint64_t> m_free;
    std::deque<DiskEvent> m_events;
    int m_fd = -1;
};
