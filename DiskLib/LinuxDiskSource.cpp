// The Linux disk source: libudev for the list, properties and events, sysfs for sizes and the
// disk a partition belongs to, libblkid where udev has no database, mountinfo and statvfs.
#include <algorithm>
#include <blkid/blkid.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <libudev.h>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "DiskLib/DiskRecordRules.h"
#include "DiskLib/DiskSource.h"
#include "DiskLib/SysfsBlock.h"
#include "platform/RawDevice.h"

namespace {

const char kSysBlock[] = "/sys/class/block/";

// A kernel name never holds "/" and is never "." or "..": anything else stays out of sysfs paths.
bool validName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool readSmallFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char buf[4096];
    in.read(buf, sizeof buf);
    out.assign(buf, static_cast<size_t>(in.gcount()));
    return true;
}

std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

void readAttributes(const std::string& folder, std::map<std::string, std::string>& into)
{
    for (size_t i = 0; i < kSysfsBlockAttributeCount; ++i) {
        std::string text;
        if (readSmallFile(folder + "/" + kSysfsBlockAttributes[i], text))
            into[kSysfsBlockAttributes[i]] = text;
    }
}

// The udev keys that blkid answers, by blkid's own names.
struct BlkidKey {
    const char* blkid;
    const char* udev;
};
const BlkidKey kBlkidKeys[] = {
    {"TYPE", "ID_FS_TYPE"},         {"LABEL", "ID_FS_LABEL"},
    {"VERSION", "ID_FS_VERSION"},   {"USAGE", "ID_FS_USAGE"},
    {"UUID", "ID_FS_UUID"},         {"PART_ENTRY_NAME", "ID_PART_ENTRY_NAME"},
    {"PTTYPE", "ID_PART_TABLE_TYPE"}, {"PTUUID", "ID_PART_TABLE_UUID"},
};

// Partitions the kernel made of a whole disk: its subfolders that have a "partition" file.
unsigned partitionChildren(const std::string& folder)
{
    unsigned n = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (validName(e->d_name) && ::access((folder + "/" + e->d_name + "/partition").c_str(), F_OK) == 0)
                ++n;
        ::closedir(dir);
    }
    return n;
}

// Entries of the partition table blkid finds on the device, -1 when it cannot tell.
int partitionTableEntries(const std::string& devicePath)
{
    blkid_probe pr = blkid_new_probe_from_filename(devicePath.c_str());
    if (!pr)
        return -1;
    blkid_probe_enable_superblocks(pr, 0);
    blkid_probe_enable_partitions(pr, 1);
    int n = -1;
    if (blkid_partlist list = blkid_probe_get_partitions(pr))
        n = blkid_partlist_numof_partitions(list);
    blkid_free_probe(pr);
    return n;
}

void probeWithBlkid(const std::string& devicePath, std::map<std::string, std::string>& props)
{
    blkid_probe pr = blkid_new_probe_from_filename(devicePath.c_str());
    if (!pr)
        return;
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION |
                                              BLKID_SUBLKS_USAGE | BLKID_SUBLKS_UUID);
    blkid_probe_enable_partitions(pr, 1);
    blkid_probe_set_partitions_flags(pr, BLKID_PARTS_ENTRY_DETAILS);
    if (blkid_do_safeprobe(pr) == 0) {
        for (const auto& key : kBlkidKeys) {
            const char* value = nullptr;
            if (blkid_probe_lookup_value(pr, key.blkid, &value, nullptr) == 0 && value && !props.count(key.udev))
                props[key.udev] = value;
        }
    }
    blkid_free_probe(pr);
}

class LinuxDiskSource : public DiskSource {
public:
    LinuxDiskSource() : m_udev(udev_new()) {}
    ~LinuxDiskSource() override
    {
        stopMonitor();
        if (m_udev)
            udev_unref(m_udev);
    }

    std::vector<std::string> deviceNames() override
    {
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_udev) {
                udev_enumerate* e = udev_enumerate_new(m_udev);
                if (e && udev_enumerate_add_match_subsystem(e, "block") >= 0 && udev_enumerate_scan_devices(e) >= 0) {
                    udev_list_entry* entry;
                    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
                    {
                        const char* path = udev_list_entry_get_name(entry);
                        const char* slash = path ? std::strrchr(path, '/') : nullptr;
                        if (slash && validName(slash + 1))
                            names.push_back(slash + 1);
                    }
                }
                if (e)
                    udev_enumerate_unref(e);
            }
        }
        if (names.empty()) {
            if (DIR* dir = ::opendir(kSysBlock)) {
                while (dirent* ent = ::readdir(dir))
                    if (validName(ent->d_name))
                        names.push_back(ent->d_name);
                ::closedir(dir);
            }
        }
        // A disk's name leads its partitions' names, so sorting files disks first.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

    bool describe(const std::string& name, DiskDescription& out) override
    {
        if (!validName(name))
            return false;
        SysfsBlockEntry entry;
        entry.name = name;
        const std::string folder = kSysBlock + name;
        entry.devicePath = realPath(folder);
        if (entry.devicePath.empty())
            return false;
        readAttributes(entry.devicePath, entry.attributes);
        if (!entry.attributes.count("size"))
            return false;
        if (entry.attributes.count("partition")) {
            const size_t slash = entry.devicePath.rfind('/');
            if (slash != std::string::npos && slash > 0)
                readAttributes(entry.devicePath.substr(0, slash), entry.parentAttributes);
        } else {
            entry.partitionChildren = partitionChildren(entry.devicePath);
        }
        out = DiskDescription();
        fillFromSysfs(entry, out);

        bool udevAnswered = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_udev) {
                if (udev_device* dev = udev_device_new_from_subsystem_sysname(m_udev, "block", name.c_str())) {
                    udevAnswered = udev_device_get_is_initialized(dev) > 0;
                    udev_list_entry* p;
                    udev_list_entry_foreach(p, udev_device_get_properties_list_entry(dev))
                    {
                        const char* k = udev_list_entry_get_name(p);
                        const char* v = udev_list_entry_get_value(p);
                        if (k && v)
                            out.properties[k] = v;
                    }
                    udev_device_unref(dev);
                }
            }
        }
        // Without a udev database nobody has probed the contents: ask blkid (which needs read
        // access to the device; a user without it still gets the sysfs part).
        if (!udevAnswered && out.sectors512 > 0)
            probeWithBlkid(platform::devicePath(name), out.properties);
        // Only then does the table decide whether a whole disk is a disk or a volume.
        if (out.parentName.empty() && out.partitionDevices == 0 && !out.property("ID_PART_TABLE_TYPE").empty() &&
            isReadFileSystem(out.property("ID_FS_TYPE")))
            out.partitionTableEntries = partitionTableEntries(platform::devicePath(name));
        return true;
    }

    std::string mountInfo() override
    {
        std::ifstream in("/proc/self/mountinfo", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool freeBytes(const std::string& mountPath, uint64_t& out) override
    {
        struct statvfs st {};
        if (::statvfs(mountPath.c_str(), &st) != 0)
            return false;
        out = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
        return true;
    }

    bool startMonitor() override
    {
        if (m_monitor)
            return true;
        m_monitorUdev = udev_new();
        if (!m_monitorUdev)
            return false;
        // Without udevd nobody forwards "udev" events: listen to the kernel's own.
        struct stat st {};
        const bool udevd = ::stat("/run/udev/control", &st) == 0;
        m_monitor = udev_monitor_new_from_netlink(m_monitorUdev, udevd ? "udev" : "kernel");
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_monitor) < 0) {
            stopMonitor();
            return false;
        }
        m_mounts.reset(platform::openPathReadOnly("/proc/self/mountinfo"));
        return true;
    }

    int eventFd() const override { return m_monitor ? udev_monitor_get_fd(m_monitor) : -1; }
    int mountsFd() const override { return m_mounts.get(); }

    std::vector<DiskEvent> readEvents() override
    {
        std::vector<DiskEvent> events;
        if (!m_monitor)
            return events;
        while (udev_device* dev = udev_monitor_receive_device(m_monitor)) {
            const char* action = udev_device_get_action(dev);
            const char* sysname = udev_device_get_sysname(dev);
            DiskEvent e;
            bool known = true;
            const std::string a = action ? action : "";
            if (a == "add")
                e.kind = DiskEvent::Added;
            else if (a == "change")
                e.kind = DiskEvent::Changed;
            else if (a == "remove")
                e.kind = DiskEvent::Removed;
            else
                known = false;
            if (known && sysname && validName(sysname)) {
                e.name = sysname;
                udev_list_entry* p;
                udev_list_entry_foreach(p, udev_device_get_properties_list_entry(dev))
                {
                    const char* k = udev_list_entry_get_name(p);
                    const char* v = udev_list_entry_get_value(p);
                    if (k && v)
                        e.properties[k] = v;
                }
                events.push_back(std::move(e));
            }
            udev_device_unref(dev);
        }
        return events;
    }

    void stopMonitor() override
    {
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        if (m_monitorUdev)
            udev_unref(m_monitorUdev);
        m_monitorUdev = nullptr;
        m_mounts.reset();
    }

private:
    std::mutex m_lock; // the main thread's udev context; the monitor has its own
    udev* m_udev = nullptr;
    udev* m_monitorUdev = nullptr;
    udev_monitor* m_monitor = nullptr;
    platform::FileDescriptor m_mounts;
};

} // namespace

std::unique_ptr<DiskSource> makeLinuxDiskSource() { return std::make_unique<LinuxDiskSource>(); }
