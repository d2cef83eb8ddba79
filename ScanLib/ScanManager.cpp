#include "ScanLib/ScanManager.h"

#include <cstdio>
#include <exception>

#include "DiskLib/DiskManager.h"
#include "DiskLib/DiskRecordRules.h"
#include "platform/RawDevice.h"
#include "ScanLib/DeepHitReadBack.h"
#include "ScanLib/RecoveryOutput.h"

namespace {

bool isKind(const std::string& kind, std::initializer_list<const char*> kinds)
{
    for (const char* k : kinds)
        if (kind == k)
            return true;
    return false;
}

// The disks that disk detection has listed.
bool diskManagerKnows(const std::string& bsdName)
{
    return DiskManager::shareInstance().getDiskItem(bsdName) != nullptr;
}

// Passes a scanner's messages on and keeps the promise of exactly one scanComplete per start: a
// second one is dropped, a missing one is sent by finish().
class ScanCompletion final : public DeletedFileDelegate {
public:
    explicit ScanCompletion(DeletedFileDelegate* target) : m_target(target) {}
    void scanProgress(uint64_t done, uint64_t total, const std::string& dir) override
    {
        if (m_target)
            m_target->scanProgress(done, total, dir);
    }
    void addDeletedFile(const DeletedFilePtr& file) override
    {
        if (m_target)
            m_target->addDeletedFile(file);
    }
    void scanComplete() override
    {
        if (m_completed)
            return;
        m_completed = true;
        if (m_target)
            m_target->scanComplete();
    }
    void Abort() override
    {
        if (m_target)
            m_target->Abort();
    }
    void finish() { scanComplete(); }

private:
    DeletedFileDelegate* m_target;
    bool m_completed = false;
};

// The same for the deep scan: the first of deepScanDiskComplete and deepError ends it.
class DeepCompletion final : public SuperRecoverDelegate {
public:
    explicit DeepCompletion(SuperRecoverDelegate* target) : m_target(target) {}
    void deepScanBytes(uint64_t done, uint64_t total, uint64_t findFileCount) override
    {
        if (m_target)
            m_target->deepScanBytes(done, total, findFileCount);
    }
    void deepScanFile(const DeepScanFilePtr& file) override
    {
        if (m_target)
            m_target->deepScanFile(file);
    }
    void deepScanRefresh() override
    {
        if (m_target)
            m_target->deepScanRefresh();
    }
    void deepScanDiskComplete() override
    {
        if (m_completed)
            return;
        m_completed = true;
        if (m_target)
            m_target->deepScanDiskComplete();
    }
    void deepError() override
    {
        if (m_completed)
            return;
        m_completed = true;
        if (m_target)
            m_target->deepError();
    }
    void deepThreadCancel() override
    {
        if (m_target)
            m_target->deepThreadCancel();
    }
    bool completed() const { return m_completed; }

private:
    SuperRecoverDelegate* m_target;
    bool m_completed = false;
};

} // namespace

// The flags as one scan sees them: a scan that a later start has superseded reads as stopped, so
// it ends at its next poll instead of running on beside its successor.
class ScanPoll final : public ScanManagerDelegate {
public:
    ScanPoll(ScanManager& manager, uint64_t generation) : m_manager(manager), m_generation(generation) {}
    bool isStop() override { return m_manager.m_bStop || m_manager.m_generation != m_generation; }
    bool isPause() override { return m_manager.m_bPause; }

private:
    ScanManager& m_manager;
    uint64_t m_generation;
};

// Everything one start hands its thread, taken on the main thread when the start is called.
struct ScanManager::Job {
    enum class Mode { Deleted, Formatted, Deep } mode = Mode::Deleted;
    uint64_t generation = 0;
    DiskItemPtr disk;
    DeletedFileDelegate* delegate = nullptr;
    SuperRecoverDelegate* deepScanDelegate = nullptr;
    std::shared_ptr<const ScannerRegistry> registry;
    ScanRequest request;
    std::vector<std::string> fileTypes;
    int64_t sPoint = 0, ePoint = 0, offset = 0;
};

ScanManager& ScanManager::shareInstance()
{
    // Never destroyed: a scan thread still running at exit is not waited for.
    static ScanManager* instance = new ScanManager();
    return *instance;
}

ScanManager::ScanManager() : m_registry(ScannerRegistry::builtIn()), m_knownDisk(diskManagerKnows) {}

ScanManager::~ScanManager()
{
    waitForScanEnd();
}

void ScanManager::setDiskItem(DiskItemPtr disk)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_diskItem = std::move(disk);
}

DiskItemPtr ScanManager::diskItem() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_diskItem;
}

void ScanManager::setDelegate(DeletedFileDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_delegate = delegate;
}

void ScanManager::setDeepScanDelegate(SuperRecoverDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_deepScanDelegate = delegate;
}

void ScanManager::setRecoverFileDataSource(RecoverFileDataSource* dataSource)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_recoverFileDataSource = dataSource;
}

std::string ScanManager::scanDir() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_scanDir;
}

std::string ScanManager::rootDir() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_rootDir;
}

void ScanManager::setScannerRegistry(std::shared_ptr<const ScannerRegistry> registry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_registry = registry ? std::move(registry) : ScannerRegistry::builtIn();
}

std::shared_ptr<const ScannerRegistry> ScanManager::scannerRegistry() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_registry;
}

void ScanManager::setKnownDiskLookup(KnownDiskLookup lookup)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_knownDisk = lookup ? std::move(lookup) : KnownDiskLookup(diskManagerKnows);
}

std::shared_ptr<ScanManager::Job> ScanManager::makeJob()
{
    auto job = std::make_shared<Job>();
    job->disk = m_diskItem;
    job->delegate = m_delegate;
    job->deepScanDelegate = m_deepScanDelegate;
    job->registry = m_registry;
    if (job->disk)
        job->request.bsdName = job->disk->BsdName;
    return job;
}

void ScanManager::start(const std::string& scanPath, bool /*scanSubDir*/, const std::string& rootDir)
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_scanDir = scanPath;
        m_rootDir = rootDir;
        job = makeJob();
        job->mode = Job::Mode::Deleted;
        job->request.scanPath = scanPath;
        job->request.rootDir = rootDir;
    }
    launch(std::move(job));
}

void ScanManager::formattedScan()
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        job = makeJob();
        job->mode = Job::Mode::Formatted;
        if (job->disk)
            job->request.scanPath = formattedScanPath(*job->disk);
    }
    launch(std::move(job));
}

void ScanManager::deepScan(const std::string& scanPath, const std::vector<std::string>& supportFileType,
                           int64_t lSPoint, int64_t lEPoint, int64_t offset)
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_scanDir = scanPath;
        m_lScanStartPoint = lSPoint;
        m_lScanEndPoint = lEPoint;
        m_lScanCurrentoffset = offset;
        job = makeJob();
        job->mode = Job::Mode::Deep;
        job->request.scanPath = scanPath;
        job->fileTypes = supportFileType;
        job->sPoint = lSPoint;
        job->ePoint = lEPoint;
        job->offset = offset;
    }
    launch(std::move(job));
}

void ScanManager::launch(std::shared_ptr<Job> job)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A new generation supersedes the running scan; the new thread waits for it to end, so two
    // scanners never share the flags, the counters or the delegates.
    job->generation = ++m_generation;
    m_bStop = false;
    m_bPause = false;
    std::thread previous = std::move(m_scanThread);
    {
        std::lock_guard<std::mutex> count(m_endLock);
        ++m_runningThreads;
    }
    m_scanThread = std::thread([this, job, previous = std::move(previous)]() mutable {
        if (previous.joinable())
            previous.join();
        try {
            if (job->mode == Job::Mode::Deep)
                runDeepScan(*job);
            else
                runDeletedScan(*job, job->mode == Job::Mode::Formatted);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ScanManager: scan thread ended by %s\n", e.what());
        }
        std::lock_guard<std::mutex> count(m_endLock);
        --m_runningThreads;
        m_threadEnded.notify_all();
    });
}

void ScanManager::runDeletedScan(Job& job, bool formatted)
{
    m_fileRecordCount = 0;
    m_findFileCount = 0;
    m_ignoreFileCount = 0;
    ScanCompletion completion(job.delegate);
    ScanPoll poll(*this, job.generation);
    const ScannerEntry* entry =
        job.disk ? job.registry->entry(job.disk->VolumeKind, job.disk->VolumeType) : nullptr;
    const ScanJobFactory factory = entry ? (formatted ? entry->formattedScan : entry->deletedScan) : nullptr;
    if (std::unique_ptr<ScanJob> scan = factory ? factory() : nullptr) {
        ScannerBase& scanner = scan->scanner();
        scanner.delegate = &completion;
        scanner.scanManagerDelegate = &poll;
        try {
            scan->run(job.request);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ScanManager: scanner of %s ended by %s\n", job.request.bsdName.c_str(), e.what());
        }
        if (entry->counters == ScanCounters::Copy) {
            m_fileRecordCount = scanner.FileRecordCount;
            m_findFileCount = scanner.FindFileCount;
            m_ignoreFileCount = scanner.IgnoreFileCount;
        }
    }
    completion.finish();
}

void ScanManager::runDeepScan(Job& job)
{
    m_fileRecordCount = 0;
    m_findFileCount = 0;
    m_ignoreFileCount = 0;
    DeepCompletion completion(job.deepScanDelegate);
    ScanPoll poll(*this, job.generation);
    const std::string kind = job.disk ? job.disk->VolumeKind : std::string();
    const std::string type = job.disk ? job.disk->VolumeType : std::string();
    const DeepScanDriverFactory factory = job.request.bsdName.empty() ? nullptr : job.registry->deepScan();
    if (std::unique_ptr<DeepScanDriver> driver = factory ? factory() : nullptr) {
        driver->delegate = &completion;
        driver->scanManagerDelegate = &poll;
        driver->setVolumeType(volumeTypeCode(kind, type));
        driver->setClusterSize(512);
        driver->initFileSupport(&job.fileTypes);
        if (job.disk)
            driver->setWholeDiskName(job.disk->wholeDiskName());
        // The driver divides by the block size; a disk that reports none is read in sectors.
        const uint64_t block = job.disk && job.disk->MediaBlockSize ? job.disk->MediaBlockSize : 512;
        driver->setBlock(static_cast<int64_t>(block));
        try {
            driver->scan(job.request.bsdName, job.sPoint, job.ePoint, job.offset);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ScanManager: deep scan of %s ended by %s\n", job.request.bsdName.c_str(), e.what());
        }
        m_findFileCount = driver->getFindedFileCount();
    }
    if (!completion.completed()) {
        platform::FileDescriptor fd(job.request.bsdName.empty() ? -1 : platform::openDeviceReadOnly(job.request.bsdName));
        if (fd.valid())
            completion.deepScanDiskComplete();
        else
            completion.deepError();
    }
    if (poll.isStop())
        completion.deepThreadCancel();
}

void ScanManager::stop()
{
    m_bStop = true;
}

void ScanManager::Pause()
{
    m_bPause = true;
}

void ScanManager::Start()
{
    m_bPause = false;
}

bool ScanManager::isStop()
{
    return m_bStop;
}

bool ScanManager::isPause()
{
    return m_bPause;
}

void ScanManager::waitForScanEnd()
{
    std::thread last;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_scanThread.joinable() || m_scanThread.get_id() == std::this_thread::get_id())
            return;
        last = std::move(m_scanThread);
    }
    last.join();
}

bool ScanManager::waitForScanEnd(std::chrono::milliseconds limit)
{
    {
        std::unique_lock<std::mutex> count(m_endLock);
        if (!m_threadEnded.wait_for(count, limit, [this] { return m_runningThreads == 0; }))
            return false;
    }
    // Every thread has left its body; joining the last one takes no time.
    waitForScanEnd();
    return true;
}

bool ScanManager::isDeleteScan(const std::string& volumeKind)
{
    return volumeKind.empty() || isKind(volumeKind, {"hfs+", "hfsx", "hfs", "ntfs", "exfat", "fat32", "msdos"});
}

bool ScanManager::isFormattedScan(const std::string& volumeKind)
{
    return volumeKind.empty() || isKind(volumeKind, {"ntfs", "exfat", "fat32", "msdos"});
}

bool ScanManager::isDeepScan(const std::string&)
{
    return true;
}

uint64_t ScanManager::volumeTypeCode(const std::string& volumeKind, const std::string& volumeType)
{
    if (volumeKind == "apfs")
        return 8;
    if (volumeKind == "hfsx")
        return 7;
    if (volumeKind == "hfs+")
        return 6;
    if (volumeKind == "hfs")
        return 5;
    if (volumeKind == "ntfs")
        return 4;
    if (volumeKind == "exfat")
        return 3;
    if (volumeKind == "msdos" && volumeType == "MS-DOS (FAT32)")
        return 1;
    return 0;
}

uint64_t ScanManager::getVolumeType(const std::string& volumeKind) const
{
    const DiskItemPtr disk = diskItem();
    return volumeTypeCode(volumeKind, disk ? disk->VolumeType : std::string());
}

std::string ScanManager::formattedScanPath(const DiskItem& disk)
{
    const std::string root = disk.getRootDir();
    return root.empty() ? unmountedRootDir(disk.VolumeName, disk.MediaName) : root;
}

std::string ScanManager::checkedDeviceName(const DeepScanFile& file) const
{
    static const std::string kDev = "/dev/";
    if (file.VolumeName.size() <= kDev.size() || file.VolumeName.compare(0, kDev.size(), kDev) != 0)
        return "";
    const std::string name = file.VolumeName.substr(kDev.size());
    if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return "";
    KnownDiskLookup known;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        known = m_knownDisk;
    }
    return known(name) ? name : "";
}

// Each read-back opens the hit's device itself, after the checks, and hands the descriptor to a
// fresh driver; without a driver the bytes are read here and there are no previews.
bool ScanManager::SaveDeepFile(const DeepScanFilePtr& file, const std::string& fileName, const std::string& savePath)
{
    if (!file)
        return false;
    const std::string name = checkedDeviceName(*file);
    DeepHitReadBack reader;
    if (name.empty() || !reader.open(name, *file))
        return false;
    RecoverFileDataSource* dataSource;
    std::unique_ptr<DeepScanDriver> driver;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        dataSource = m_recoverFileDataSource;
        driver = m_registry->deepScan() ? m_registry->deepScan()() : nullptr;
    }
    if (!driver)
        return reader.save(fileName, savePath, dataSource);
    driver->recoverFileDataSource = dataSource;
    return driver->RecoveryFile(*file, reader.deviceFd(), fileName, savePath);
}

bool ScanManager::SaveDeepFile(const DeepScanFilePtr& file, const std::string& fileName, int folderFd,
                               const std::string& outName, int* error)
{
    RecoveryOutput::Target target(folderFd);
    bool ok = SaveDeepFile(file, fileName, outName);
    if (ok && !target.created())
        ok = false;
    if (error)
        *error = ok ? 0 : target.error();
    return ok;
}

FileBytes ScanManager::getDeepFileData(const DeepScanFilePtr& file)
{
    if (!file)
        return std::nullopt;
    const std::string name = checkedDeviceName(*file);
    DeepHitReadBack reader;
    if (name.empty() || !reader.open(name, *file))
        return std::nullopt;
    const DeepScanDriverFactory factory = scannerRegistry()->deepScan();
    if (std::unique_ptr<DeepScanDriver> driver = factory ? factory() : nullptr)
        return driver->getFileData(*file, reader.deviceFd());
    FileBytes data = reader.read();
    if (!data && reader.readFailed())
        DeepHitReadBack::showWrongDiskAlert();
    return data;
}

PreviewBytes ScanManager::getDeepFilePreviewThumbnail(const DeepScanFilePtr& file)
{
    if (!file)
        return nullptr;
    const std::string name = checkedDeviceName(*file);
    DeepHitReadBack reader;
    const DeepScanDriverFactory factory = scannerRegistry()->deepScan();
    if (name.empty() || !factory || !reader.open(name, *file))
        return nullptr;
    std::unique_ptr<DeepScanDriver> driver = factory();
    return driver ? driver->getPreviewThumbnail(*file, reader.deviceFd()) : nullptr;
}

PreviewPtr ScanManager::getDeepFilePreview(const DeepScanFilePtr& file)
{
    if (!file)
        return nullptr;
    const std::string name = checkedDeviceName(*file);
    DeepHitReadBack reader;
    const DeepScanDriverFactory factory = scannerRegistry()->deepScan();
    if (name.empty() || !factory || !reader.open(name, *file))
        return nullptr;
    std::unique_ptr<DeepScanDriver> driver = factory();
    return driver ? driver->getPreview(*file, reader.deviceFd()) : nullptr;
}
