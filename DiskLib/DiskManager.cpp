#include "DiskLib/DiskManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "DiskLib/DiskRecordRules.h"
#include "DiskLib/HFSType.h"
#include "DiskLib/SysfsBlock.h"
#include "platform/Dispatch.h"
#include "platform/InterfaceHooks.h"

namespace {
template <typename Map>
std::vector<std::string> keysOf(const Map& m)
{
    std::vector<std::string> keys;
    keys.reserve(m.size());
    for (const auto& kv : m)
        keys.push_back(kv.first);
    return keys;
}

template <typename Map>
DiskItemPtr find(const Map& m, const std::string& key)
{
    auto it = m.find(key);
    return it == m.end() ? nullptr : it->second;
}

std::string lastComponent(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string volumeUrl(const std::string& mountPoint)
{
    return "file://" + mountPoint + (!mountPoint.empty() && mountPoint.back() == '/' ? "" : "/");
}

std::string resolved(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// By device number, else (btrfs and others mount with anonymous numbers) by the mount's source.
const MountEntry* mountOf(const std::vector<MountEntry>& mounts, const std::string& name, bool hasDevNumber,
                          unsigned major, unsigned minor)
{
    if (hasDevNumber)
        if (const MountEntry* m = mountOfDevice(mounts, major, minor))
            return m;
    const MountEntry* found = nullptr;
    for (const auto& e : mounts) {
        if (e.source.rfind("/dev/", 0) != 0 || lastComponent(resolved(e.source)) != name)
            continue;
        if (e.root == "/")
            return &e;
        if (!found)
            found = &e;
    }
    return found;
}

bool onExternalBus(const DiskDescription& d)
{
    const std::string bus = d.property("ID_BUS");
    return d.onUsb || bus == "usb" || bus == "ieee1394";
}
} // namespace

DiskManager& DiskManager::shareInstance()
{
    static DiskManager* manager = new DiskManager(makeLinuxDiskSource());
    return *manager;
}

DiskManager::DiskManager(std::unique_ptr<DiskSource> source) : m_source(std::move(source)) {}

DiskManager::~DiskManager()
{
    if (m_watcher.joinable()) {
        const uint64_t one = 1;
        if (::write(m_stopFd.get(), &one, sizeof one) < 0)
            std::perror("DiskManager: stopping the watcher");
        m_watcher.join();
    }
    if (m_detecting)
        m_source->stopMonitor();
}

void DiskManager::detection()
{
    if (m_detecting)
        return;
    m_detecting = true;
    // The monitor listens before the present devices are listed, so nothing falls between.
    const bool monitoring = m_source->startMonitor();
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive] {
        if (!alive.lock())
            return;
        for (const std::string& name : m_source->deviceNames()) {
            DiskDescription d;
            if (m_source->describe(name, d))
                DiskAppearedCallback(d);
        }
    });
    if (!monitoring)
        return;
    m_stopFd.reset(::eventfd(0, EFD_CLOEXEC));
    if (m_stopFd.valid())
        m_watcher = std::thread([this] { watch(); });
}

void DiskManager::watch()
{
    int eventFd = m_source->eventFd();
    int mountsFd = m_source->mountsFd();
    for (;;) {
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = {m_stopFd.get(), POLLIN, 0};
        const nfds_t eventAt = n;
        if (eventFd >= 0)
            fds[n++] = {eventFd, POLLIN, 0};
        const nfds_t mountsAt = n;
        if (mountsFd >= 0)
            fds[n++] = {mountsFd, POLLPRI, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        if (eventFd >= 0 && fds[eventAt].revents) {
            if (fds[eventAt].revents & POLLIN) {
                for (DiskEvent& e : m_source->readEvents())
                    post(std::move(e));
            } else {
                eventFd = -1; // closed or broken: stop asking it
            }
        }
        if (mountsFd >= 0 && fds[mountsAt].revents) {
            if (fds[mountsAt].revents & POLLNVAL)
                mountsFd = -1;
            else
                post(DiskEvent{DiskEvent::MountsChanged, {}, {}});
        }
    }
}

void DiskManager::post(DiskEvent event)
{
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive, event = std::move(event)] {
        if (alive.lock())
            handleEvent(event);
    });
}

void DiskManager::handleEvent(const DiskEvent& event)
{
    switch (event.kind) {
    case DiskEvent::Added:
    case DiskEvent::Changed: {
        // A change may be media leaving a reader or a loop device being detached (size 0).
        DiskDescription d;
        const bool present = m_source->describe(event.name, d);
        if ((!present || !DiskAppearedCallback(d)) && getDiskItem(event.name))
            DiskDisappearedCallback(event);
        break;
    }
    case DiskEvent::Removed:
        DiskDisappearedCallback(event);
        break;
    case DiskEvent::MountsChanged:
        refreshMounts();
        break;
    }
}

void DiskManager::refreshMounts()
{
    const std::vector<MountEntry> mounts = parseMountInfo(m_source->mountInfo());
    std::vector<std::string> moved;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [name, item] : m_arrDisk) {
            auto r = m_reported.find(name);
            if (r == m_reported.end())
                continue;
            const MountEntry* m = mountOf(mounts, name, r->second.hasDevNumber, r->second.major, r->second.minor);
            if ((m ? m->mountPoint : std::string()) != item->MountPoint)
                moved.push_back(name);
        }
    }
    for (const std::string& name : moved) {
        DiskDescription d;
        if (m_source->describe(name, d))
            DiskAppearedCallback(d);
    }
}

bool DiskManager::DiskAppearedCallback(const DiskDescription& d)
{
    if (d.name.empty() || d.sectors512 == 0)
        return false; // unbound loop devices and readers without media
    const std::string fsType = d.property("ID_FS_TYPE");
    const std::string fsKind = volumeKindOf(fsType);
    std::string kind = recordedKind(d, platform::hooks().languageNumber());
    const std::string mediaName = mediaNameOf(d);
    if (mediaName.empty() || kind.empty())
        return false;
    if (isHiddenMediaName(mediaName) || isHiddenMediaName(sysfsText(decodeUdevText(d.property("ID_PART_ENTRY_NAME")))))
        return false;

    const std::vector<MountEntry> mounts = parseMountInfo(m_source->mountInfo());
    const MountEntry* mount = mountOf(mounts, d.name, d.hasDevNumber, d.devMajor, d.devMinor);

    auto item = std::make_shared<DiskItem>();
    item->BsdName = d.name;
    item->ParentBsdName = d.parentName;
    item->MediaName = mediaName;
    item->DeviceVendor = sysfsText(decodeUdevText(d.property("ID_VENDOR_ENC")));
    if (item->DeviceVendor.empty())
        item->DeviceVendor = d.property("ID_VENDOR").empty() ? d.vendor : d.property("ID_VENDOR");
    item->DeviceModel = sysfsText(decodeUdevText(d.property("ID_MODEL_ENC")));
    if (item->DeviceModel.empty())
        item->DeviceModel = d.property("ID_MODEL").empty() ? d.model : d.property("ID_MODEL");
    item->MediaBlockSize = d.logicalBlockSize;
    item->MediaByteSize = d.sectors512 > UINT64_MAX / 512 ? UINT64_MAX : d.sectors512 * 512;
    item->Removable = d.removable || d.isLoop || onExternalBus(d);
    item->DeviceInternal = !item->Removable;
    item->VolumeMountable = d.property("ID_FS_USAGE") == "filesystem";

    if (kind == "hfs") {
        const std::string hfs = getHFSType(d.name);
        if (!hfs.empty())
            kind = hfs;
    }
    item->VolumeKind = kind;
    const std::string typeKind = kind == "hfs+" || kind == "hfsx" ? kind : fsKind;
    item->VolumeType = fsType.empty() ? std::string() : volumeTypeOf(typeKind, d.property("ID_FS_VERSION"), fsType);

    // Protection test: the device cannot be read while the system does not report its
    // protection as switched off (here: the user lacks the rights to the device).
    {
        platform::FileDescriptor fd(platform::openDeviceReadOnly(d.name));
        item->isSIP = !fd.valid() && !platform::hooks().isSIP();
    }

    if (mount) {
        item->MountPoint = mount->mountPoint;
        item->VolumePath = volumeUrl(mount->mountPoint);
        uint64_t freeBytes = 0;
        if (m_source->freeBytes(mount->mountPoint, freeBytes)) {
            item->hasMediaFreeSize = true;
            item->MediaFreeSize = freeBytes;
        }
    }
    item->MediaWritable = fsKind == "ntfs" && mount && !mount->readOnly();
    item->VolumeName = labelOf(d);
    if (item->VolumeName.empty() && mount)
        item->VolumeName = lastComponent(mount->mountPoint);
    if (item->VolumeName.empty() || item->VolumeName == "/")
        item->VolumeName = mediaName;
    if (!mount)
        item->VolumePath = volumeUrl(unmountedRootDir(item->VolumeName, mediaName));

    Reported reported;
    reported.fsType = fsType;
    reported.volumeName = item->VolumeName;
    reported.major = d.devMajor;
    reported.minor = d.devMinor;
    reported.hasDevNumber = d.hasDevNumber;
    fileRecord(item, reported);

    if (item->Removable)
        if (DiskManagerDelegate* del = delegate())
            del->removableDiskAppeared(this, item, item->BsdName, item->VolumeName, item->VolumeKind);
    return true;
}

void DiskManager::fileRecord(const DiskItemPtr& item, const Reported& reported)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A second arrival replaces the first in every dictionary, also when the medium changed
    // from fixed to removable.
    m_LocalDisk.erase(item->BsdName);
    m_RemovableDisk.erase(item->BsdName);
    m_arrDisk[item->BsdName] = item;
    (item->Removable ? m_RemovableDisk : m_LocalDisk)[item->BsdName] = item;
    m_reported[item->BsdName] = reported;
}

void DiskManager::DiskDisappearedCallback(const DiskEvent& event)
{
    if (event.name.empty())
        return;
    DiskItemPtr item;
    Reported reported;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        item = find(m_arrDisk, event.name);
        auto r = m_reported.find(event.name);
        if (r != m_reported.end())
            reported = r->second;
    }
    // Records of fixed media stay; a removable medium goes, whole disks included.
    if (!item || !item->Removable)
        return;
    auto prop = [&](const char* key) {
        auto it = event.properties.find(key);
        return it == event.properties.end() ? std::string() : it->second;
    };
    std::string kind = prop("ID_FS_TYPE");
    if (kind.empty())
        kind = reported.fsType;
    std::string volumeName = sysfsText(decodeUdevText(prop("ID_FS_LABEL_ENC")));
    if (volumeName.empty())
        volumeName = reported.volumeName;
    removeDisk(event.name);
    std::printf("【日志】[移除磁盘] DiskDisappeared = %s VolumeName=%s VolumeKind=%s\n", event.name.c_str(),
                volumeName.c_str(), kind.c_str());
    if (DiskManagerDelegate* del = delegate())
        del->removableDiskDisappeared(this, event.name, volumeName, kind);
}

uint64_t DiskManager::getDiskCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_arrDisk.size();
}

std::vector<std::string> DiskManager::getAllBSDName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return keysOf(m_arrDisk);
}

DiskItemPtr DiskManager::getDiskItem(const std::string& bsdName) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return find(m_arrDisk, bsdName);
}

uint64_t DiskManager::getLocalDiskCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_LocalDisk.size();
}

std::vector<std::string> DiskManager::getLocalBSDName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return keysOf(m_LocalDisk);
}

DiskItemPtr DiskManager::getLocalDiskItem(const std::string& bsdName) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return find(m_LocalDisk, bsdName);
}

uint64_t DiskManager::getRemovableDiskCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_RemovableDisk.size();
}

std::vector<std::string> DiskManager::getRemovableBSDName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return keysOf(m_RemovableDisk);
}

DiskItemPtr DiskManager::getRemovableDiskItem(const std::string& bsdName) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return find(m_RemovableDisk, bsdName);
}

void DiskManager::addDisk(const DiskItemPtr& item, const std::string& bsdName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_arrDisk[bsdName] = item;
}

void DiskManager::addLocalDisk(const DiskItemPtr& item, const std::string& bsdName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_LocalDisk[bsdName] = item;
}

void DiskManager::addRemovableDisk(const DiskItemPtr& item, const std::string& bsdName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_RemovableDisk[bsdName] = item;
}

void DiskManager::removeDisk(const std::string& bsdName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_arrDisk.erase(bsdName);
    m_LocalDisk.erase(bsdName);
    m_RemovableDisk.erase(bsdName);
    m_reported.erase(bsdName);
}

void DiskManager::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_arrDisk.clear();
    m_LocalDisk.clear();
    m_RemovableDisk.clear();
    m_reported.clear();
}

DiskItemPtr DiskManager::recordOfDevice(unsigned major, unsigned minor) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& [name, r] : m_reported)
        if (r.hasDevNumber && r.major == major && r.minor == minor)
            return find(m_arrDisk, name);
    return nullptr;
}

DiskItemPtr DiskManager::getPathDiskItem(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    const std::string p = resolved(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0)
        if (DiskItemPtr item = recordOfDevice(major(st.st_dev), minor(st.st_dev)))
            return item;
    // File systems with anonymous device numbers (btrfs, overlays): the mount table decides.
    const std::vector<MountEntry> mounts = parseMountInfo(m_source->mountInfo());
    const MountEntry* m = mountHoldingPath(mounts, p);
    if (!m)
        return nullptr;
    if (DiskItemPtr item = recordOfDevice(m->major, m->minor))
        return item;
    if (m->source.rfind("/dev/", 0) == 0)
        return getDiskItem(lastComponent(resolved(m->source)));
    return nullptr;
}
