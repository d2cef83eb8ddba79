#include "Results/recovery/TargetVolumeCheck.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "DiskLib/MountInfo.h"

namespace {

// Device stacks are shallow; the bound only ends a cycle in a broken tree.
constexpr size_t kMaxStackedDevices = 256;

std::optional<DeviceNumber> realDeviceOfPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return DeviceNumber{major(st.st_dev), minor(st.st_dev)};
}

std::optional<DeviceNumber> realDeviceOfNode(const std::string& node)
{
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return std::nullopt;
    return DeviceNumber{major(st.st_rdev), minor(st.st_rdev)};
}

bool realNotWritable(const std::string& folder)
{
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return true;
    return ::access(folder.c_str(), W_OK | X_OK) != 0;
}

std::string baseName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n.find('/') == std::string::npos)
            names.push_back(n);
    }
    ::closedir(d);
    return names;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A kernel name as sysfs lists it: no path parts.
bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string absolutePath(const std::string& path)
{
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf))
        return buf;
    return path;
}

bool isNtfs(const std::string& fsType)
{
    return fsType == "ntfs" || fsType == "ntfs3" || fsType == "fuseblk";
}

} // namespace

TargetVolumeCheck::TargetVolumeCheck() : TargetVolumeCheck(System{}) {}

TargetVolumeCheck::TargetVolumeCheck(System system) : m_system(std::move(system))
{
    if (!m_system.deviceOfPath)
        m_system.deviceOfPath = realDeviceOfPath;
    if (!m_system.deviceOfNode)
        m_system.deviceOfNode = realDeviceOfNode;
    if (!m_system.notWritable)
        m_system.notWritable = realNotWritable;
}

std::string TargetVolumeCheck::readMountInfo() const
{
    std::ifstream in(m_system.mountInfoPath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TargetVolumeCheck::nameOf(DeviceNumber dev) const
{
    const std::string link =
        m_system.sysRoot + "/dev/block/" + std::to_string(dev.major) + ":" + std::to_string(dev.minor);
    if (!exists(link))
        return {};
    const std::string name = baseName(absolutePath(link));
    return plainName(name) ? name : std::string();
}

std::string TargetVolumeCheck::parentDiskOf(const std::string& name) const
{
    const std::string dev = m_system.sysRoot + "/class/block/" + name;
    if (!plainName(name) || !exists(dev + "/partition"))
        return {};
    const std::string folder = absolutePath(dev);
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    const std::string parent = baseName(folder.substr(0, slash));
    return plainName(parent) ? parent : std::string();
}

// The device and everything it is built on (slaves), recursively.
std::set<std::string> TargetVolumeCheck::below(const std::string& name) const
{
    std::set<std::string> seen;
    std::vector<std::string> todo{name};
    while (!todo.empty() && seen.size() < kMaxStackedDevices) {
        const std::string n = todo.back();
        todo.pop_back();
        if (!plainName(n) || !seen.insert(n).second)
            continue;
        for (const std::string& s : entriesOf(m_system.sysRoot + "/class/block/" + n + "/slaves"))
            todo.push_back(s);
    }
    return seen;
}

// The device, its partitions and everything built on them (holders), recursively.
std::set<std::string> TargetVolumeCheck::above(const std::string& name) const
{
    std::set<std::string> seen;
    std::vector<std::string> todo{name};
    while (!todo.empty() && seen.size() < kMaxStackedDevices) {
        const std::string n = todo.back();
        todo.pop_back();
        if (!plainName(n) || !seen.insert(n).second)
            continue;
        const std::string dev = m_system.sysRoot + "/class/block/" + n;
        for (const std::string& h : entriesOf(dev + "/holders"))
            todo.push_back(h);
        // Partitions appear as subfolders of the whole disk's folder holding a "partition" file.
        for (const std::string& p : entriesOf(dev))
            if (exists(dev + "/" + p + "/partition"))
                todo.push_back(p);
    }
    return seen;
}

std::set<std::string> TargetVolumeCheck::devicesHolding(const std::string& folder) const
{
    std::string device;
    if (auto dev = m_system.deviceOfPath(folder))
        device = nameOf(*dev);
    if (device.empty()) {
        // Btrfs, overlay and the like give st_dev a number of their own: the mount table names
        // the device behind the folder's mount.
        const std::vector<MountEntry> table = parseMountInfo(readMountInfo());
        if (const MountEntry* m = mountHoldingPath(table, absolutePath(folder))) {
            device = nameOf(DeviceNumber{m->major, m->minor});
            if (device.empty() && m->source.rfind("/dev/", 0) == 0)
                if (auto node = m_system.deviceOfNode(m->source))
                    device = nameOf(*node);
        }
    }
    if (device.empty())
        return {};
    return below(device);
}

bool TargetVolumeCheck::onScannedVolume(const std::string& folder, const DiskItem& scanned) const
{
    // The mount point only: an unmounted volume's root names no folder of this machine.
    const std::string& root = scanned.MountPoint;
    if (!root.empty() && pathWithin(absolutePath(folder), absolutePath(root)))
        return true;
    if (!plainName(scanned.BsdName))
        return false;
    const std::set<std::string> held = devicesHolding(folder);
    if (held.empty())
        return false;
    std::set<std::string> scannedSet = above(scanned.BsdName);
    for (const std::string& d : held) {
        if (scannedSet.count(d))
            return true;
        // A scanned whole disk holds every partition, also one sysfs lists under another name.
        if (scanned.isWholeDisk() && parentDiskOf(d) == scanned.BsdName)
            return true;
    }
    return false;
}

TargetVolumeCheck::Verdict TargetVolumeCheck::check(const std::string& folder, const DiskItem& scanned) const
{
    if (m_system.notWritable(folder)) {
        const std::vector<MountEntry> table = parseMountInfo(readMountInfo());
        const MountEntry* m = mountHoldingPath(table, absolutePath(folder));
        return m && isNtfs(m->fsType) ? Verdict::NtfsNotWritable : Verdict::NotWritable;
    }
    return onScannedVolume(folder, scanned) ? Verdict::SameVolume : Verdict::Fine;
}
