#include "file_support/common/SuperRecover.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <cerrno>
#include <unistd.h>

#include "file_support/common/FileSupportTable.h"
#include "platform/InterfaceHooks.h"
#include "HFSLib/HFSPlusVolume.h"
#include "ScanLib/RecoveryOutput.h"

namespace {

constexpr int64_t kIsoLeadIn = 32768; // a disc image's signature lies this far into it

} // namespace

SuperRecover::SuperRecover() = default;

SuperRecover::~SuperRecover()
{
    uninitFileSupport();
    clear();
    close();
}

int64_t SuperRecover::windowSizeFor(int64_t blockBytes, int64_t maxWindow)
{
    const int64_t b = std::clamp<int64_t>(blockBytes > 0 ? blockBytes : 512, 1, kMaxWindowSize);
    return b * std::max<int64_t>(1, maxWindow / b);
}

bool SuperRecover::isStop() const { return scanManagerDelegate && scanManagerDelegate->isStop(); }

bool SuperRecover::isPause() const
{
    if (!scanManagerDelegate)
        return false;
    while (scanManagerDelegate->isPause()) {
        if (isStop())
            return false;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}

// Choosing the handlers

bool SuperRecover::addFileSupport(std::unique_ptr<CFileSupport> handler, const std::vector<std::string>* types)
{
    char name[21];
    handler->GetTypeName(name);
    const std::string typeName(name, strnlen(name, sizeof name));
    if (types && std::find(types->begin(), types->end(), typeName) == types->end())
        return false;
    const auto index = static_cast<int32_t>(m_FileInfo.size());
    SignatureData signature{};
    if (handler->HasSignature() && handler->GetSignature(signature) && signature.Length > 0 && signature.Length <= 255)
        m_SigTree.AddSignature(signature, index); // a conflict keeps the first handler
    else
        m_headerTests.push_back(index);
    m_FileInfo.push_back(std::move(handler));
    return true;
}

void SuperRecover::initFileSupport(const std::vector<std::string>* types)
{
    for (const FileSupportEntry& entry : fileSupportTable()) {
        std::unique_ptr<CFileSupport> handler = entry.create();
        if (entry.prepare)
            entry.prepare(*handler);
        addFileSupport(std::move(handler), types);
    }
}

std::vector<std::string> SuperRecover::getSupportFileExtension() const
{
    std::vector<std::string> names;
    for (const auto& h : m_FileInfo) {
        char name[21];
        h->GetTypeName(name);
        names.emplace_back(name, strnlen(name, sizeof name));
    }
    return names;
}

void SuperRecover::uninitFileSupport()
{
    m_headerTests.clear();
    m_FileInfo.clear();
}

void SuperRecover::clear()
{
    m_LostFileList.clear();
    m_SigTree.Release();
}

// Opening the device

bool SuperRecover::open(const std::string& bsdName)
{
    if (m_disk >= 0)
        return false;
    m_disk = platform::openDeviceReadOnly(bsdName);
    if (m_disk < 0)
        return false;
    m_strVolumeName = "/dev/" + bsdName;
    return true;
}

bool SuperRecover::openAPFS(const std::string& wholeDisk)
{
    if (m_disk >= 0)
        return false;
    m_disk = platform::openDeviceReadOnly(wholeDisk);
    if (m_disk < 0) {
        std::printf("%d\n", errno);
        return false;
    }
    m_strVolumeName = "/dev/" + wholeDisk;
    return true;
}

bool SuperRecover::openHFS(const std::string& bsdName)
{
    // The HFS+ reader decides whether the volume opens and gives its block size; the sweep reads
    // through the driver's own descriptor.
    CHFSPlusVolume volume;
    const bool hfs = volume.OpenVolume(bsdName);
    volume.CloseVolume();
    if (!open(bsdName))
        return false;
    // Not readable as HFS+: swept as a raw device in the driver's own steps.
    if (hfs)
        m_nClusterSize = volume.m_VolumeHeader.blockSize;
    return true;
}

void SuperRecover::close()
{
    if (m_disk >= 0)
        ::close(m_disk);
    m_disk = -1;
}

void SuperRecover::scan(const std::string& bsdName, int64_t sPoint, int64_t ePoint, int64_t offset)
{
    bool opened;
    if (isHFS())
        opened = openHFS(bsdName);
    else if (isAPFS())
        opened = openAPFS(m_wholeDiskName.empty() ? bsdName : m_wholeDiskName);
    else
        opened = open(bsdName);
    if (!opened) {
        std::printf("【日志】[深度扫描磁盘]bsdName:%s 打开磁盘失败\n", bsdName.c_str());
        if (delegate)
            delegate->deepError();
        return;
    }
    ScanDisk(sPoint, ePoint, offset);
    close();
}

// The sweep

void SuperRecover::ScanDisk(int64_t sPoint, int64_t ePoint, int64_t offset)
{
    if (m_nClusterSize == 0)
        m_nClusterSize = 4096;
    const int64_t window = windowSizeFor(m_BlockBytes, m_maxWindowSize);
    m_startPoint = sPoint;
    std::unique_ptr<CDiskMappingPointer> sweep;
    try {
        sweep = std::make_unique<CDiskMappingPointer>(m_disk, sPoint, window, static_cast<uint32_t>(m_nClusterSize),
                                                      ePoint, offset);
    } catch (const std::bad_alloc&) {
        std::printf("【日志】[深度扫描] 内存不足\n");
        if (delegate)
            delegate->deepError();
        return;
    }
    if (sweep->m_DiskSize == 0) {
        // Nothing to sweep; the interface still waits for the end.
        m_IsSearching = false;
        if (delegate)
            delegate->deepScanDiskComplete();
        return;
    }
    m_IsSearching = true;
    m_CurrentBlockBytes = window;
    m_globalbegin = m_globalcount = sweep->m_WindowStart + sweep->m_Position;
    m_globalindex = 0;
    std::printf("【日志】[深度扫描] 开始扫描数据\n");
    m_sweep = sweep.get();
    while (sweep->m_WindowStart + sweep->m_Position < sweep->m_DiskSize) {
        isPause();
        if (sweep->m_EndLimit && sweep->m_WindowStart + sweep->m_Position > sweep->m_EndLimit)
            break;
        sweep->m_SavedWindowStart = sweep->m_WindowStart;
        sweep->m_SavedPosition = sweep->m_Position;
        sweep->m_SavedMark = sweep->m_Mark;
        searchThread(*sweep);
        AnalysisFileThread();
        if (delegate)
            delegate->deepScanRefresh();
        // Past the end of the medium there is nothing left to read.
        if (isStop() || sweep->m_WindowStart + sweep->m_WindowSize + sweep->m_Position >= sweep->m_DiskSize)
            break;
        sweep->NextWindow();
    }
    m_analysis.reset();
    m_sweep = nullptr;
    m_LostFileList.clear();
    m_IsSearching = false;
    std::printf("【日志】[深度扫描] 完成扫描数据\n");
    if (delegate)
        delegate->deepScanDiskComplete();
}

int32_t SuperRecover::fastGetSpecFileExt(platform::ByteView bytes) const
{
    const int32_t index = m_SigTree.FindSignature(bytes);
    if (index >= 0 && static_cast<size_t>(index) < m_FileInfo.size())
        return index;
    for (const int32_t i : m_headerTests)
        if (m_FileInfo[static_cast<size_t>(i)]->CheckHeader(bytes))
            return i;
    return -1;
}

CDiskMappingPointer* SuperRecover::analysisReader()
{
    // Made on the first hit as a copy of the sweep: it starts on the window being analysed.
    if (!m_analysis && m_sweep) {
        try {
            m_analysis = std::make_unique<CDiskMappingPointer>(*m_sweep);
        } catch (const std::bad_alloc&) {
            std::printf("【日志】[深度扫描] 内存不足\n");
        }
    }
    return m_analysis.get();
}

void SuperRecover::searchThread(CDiskMappingPointer& sweep)
{
    const int64_t c = static_cast<int64_t>(m_nClusterSize);
    const int64_t w = sweep.m_WindowSize;
    const int64_t base = sweep.m_SavedWindowStart;
    const int64_t position = sweep.m_SavedPosition;
    const int64_t diskSize = sweep.m_DiskSize;
    const int64_t endLimit = sweep.m_EndLimit;
    const double total = std::max(0.0, double(endLimit ? endLimit : diskSize) - double(m_startPoint));
    const unsigned char* window = sweep.m_Buffer;
    // Clusters from here on read their look-ahead from the seam: the window's last bytes followed
    // by the medium's next ones (zeros past its end).
    const int64_t seamFrom = std::max<int64_t>(0, w - kLookAhead);
    m_seamFrom = -1;
    // The window has just been read past the caches: ask for cluster starts well ahead of use.
    const int64_t prefetchAhead = kPrefetchClusters * c;
    try {
        int progressIn = 0;
        for (int64_t b = 0; b < w; b += c) {
            isPause();
            if (isStop())
                break;
            const int64_t at = base + position + b;
            if (at >= diskSize || (endLimit && at > endLimit))
                break;
            if (progressIn-- == 0) {
                progressIn = kProgressClusters - 1;
                if (delegate)
                    delegate->deepScanBytes(static_cast<uint64_t>(at - m_startPoint), static_cast<uint64_t>(total),
                                            m_LostFileList.size());
            }
            const int64_t r = position + b; // in-window offset of the cluster
            if (r + prefetchAhead < w)
                __builtin_prefetch(window + r + prefetchAhead);
            platform::ByteView bytes;
            if (r + kLookAhead <= w) {
                bytes = platform::ByteView(window + r, static_cast<size_t>(w - r));
            } else {
                if (m_seamFrom < 0) {
                    m_seam.assign(static_cast<size_t>((w - seamFrom) + c + 2 * kLookAhead), 0);
                    std::memcpy(m_seam.data(), window + seamFrom, static_cast<size_t>(w - seamFrom));
                    const size_t more = m_seam.size() - static_cast<size_t>(w - seamFrom);
                    const ssize_t got = platform::preadFull(m_disk, m_seam.data() + (w - seamFrom), more, base + w);
                    (void)got; // a short read leaves zeros
                    m_seamFrom = seamFrom;
                }
                bytes = platform::ByteView(m_seam.data(), m_seam.size()).from(static_cast<uint64_t>(r - seamFrom));
            }
            const int32_t index = fastGetSpecFileExt(bytes);
            if (index < 0)
                continue;
            StorageData hit{};
            hit.nSigID = index;
            hit.llBase = m_globalcount;
            hit.llOffset = b;
            ++m_globalindex;
            CFileSupport& handler = *m_FileInfo[static_cast<size_t>(index)];
            if (handler.AnalyseAtOnce()) {
                if (CDiskMappingPointer* analysis = analysisReader())
                    AnalysisFile(*analysis, hit);
            } else {
                if (handler.HasHeaderSize())
                    hit.llFileSize = handler.GetSizeFromHeader(bytes);
                m_LostFileList.push_back(hit);
            }
        }
    } catch (const std::exception&) {
        std::printf("【日志】恢复界面执行数据刷新\n");
    }
    m_globalcount += w;
}

// Analysing hits

bool SuperRecover::deepAnalysisFile(CDiskMappingPointer& analysis, int32_t sigId, SUPERREC_FILEINFO& info)
{
    if (sigId < 0 || static_cast<size_t>(sigId) >= m_FileInfo.size())
        return false;
    return m_FileInfo[static_cast<size_t>(sigId)]->AnalyseFile(analysis, info);
}

void SuperRecover::dataOffsetCorrect(StorageData& hit)
{
    if (std::strncmp(hit.szExtName, "iso", 3) != 0)
        return;
    const int64_t start = hit.llBase + hit.llOffset - kIsoLeadIn;
    if (start < 0)
        return;
    hit.llBase = start;
    hit.llOffset = 0;
}

void SuperRecover::AnalysisFile(CDiskMappingPointer& analysis, StorageData& hit)
{
    const int64_t start = hit.llBase + hit.llOffset;
    if (!analysis.MoveTo(start))
        return;
    SUPERREC_FILEINFO info{};
    info.cbSize = 80;
    if (!deepAnalysisFile(analysis, hit.nSigID, info))
        return;
    if (info.uFlags & SUPERREC_FILEINFO::FlagSize)
        hit.llFileSize = info.llFileSize;
    if (info.uFlags & SUPERREC_FILEINFO::FlagExtName) {
        std::memcpy(hit.szExtName, info.szExtName, sizeof hit.szExtName);
        hit.szExtName[sizeof hit.szExtName - 1] = 0;
    }
    if (info.uFlags & SUPERREC_FILEINFO::FlagInfo)
        std::memcpy(hit.szInfo, info.szInfo, sizeof hit.szInfo);
    if (!(info.uFlags & SUPERREC_FILEINFO::FlagValid))
        return;
    hit.bValid = info.bValid;
    if (!hit.bValid)
        return;
    // A file cannot run past the end of the medium: what lies on it is what can be read back.
    const int64_t diskSize = analysis.m_DiskSize;
    if (hit.llFileSize > diskSize - start)
        hit.llFileSize = diskSize - start;
    if (m_bLimitFileSize && (hit.llFileSize < m_MinFileSize || hit.llFileSize > m_MaxFileSize))
        return;
    dataOffsetCorrect(hit);
    if (!delegate)
        return;
    auto file = std::make_shared<DeepScanFile>();
    file->isAPFS = isAPFS();
    file->Base = static_cast<uint64_t>(hit.llBase);
    file->Offset = static_cast<uint64_t>(hit.llOffset);
    file->FileSize = static_cast<uint64_t>(hit.llFileSize);
    file->ReadBlockSize = static_cast<uint64_t>(m_BlockBytes);
    file->Extname = hit.szExtName;
    file->VolumeName = m_strVolumeName;
    delegate->deepScanFile(file);
}

bool SuperRecover::inSweepWindow(int64_t start) const
{
    // What MoveTo on the sweep serves without a read: a sector inside the first half.
    const CDiskMappingPointer& s = *m_sweep;
    const int64_t sector = s.m_SectorSize;
    const int64_t aligned = start - start % sector;
    return start >= s.m_WindowStart && aligned <= s.m_WindowStart + s.m_WindowSize / 2 - sector &&
           s.m_Position < s.m_WindowSize / 2;
}

void SuperRecover::AnalysisFileThread()
{
    for (StorageData& hit : m_LostFileList) {
        isPause();
        if (isStop())
            break;
        // A hit in the first half of the sweep's window is analysed on the window itself, which is
        // then put back as it was (read again only when the handler moved away from it); the rest
        // go through the analysis reader.
        if (m_sweep && inSweepWindow(hit.llBase + hit.llOffset)) {
            CDiskMappingPointer& s = *m_sweep;
            const int64_t windowStart = s.m_WindowStart, position = s.m_Position, mark = s.m_Mark;
            AnalysisFile(s, hit);
            s.m_SavedWindowStart = windowStart;
            s.m_SavedPosition = position;
            s.m_SavedMark = mark;
            s.RestoreSaved();
            continue;
        }
        CDiskMappingPointer* analysis = analysisReader();
        if (!analysis)
            break;
        AnalysisFile(*analysis, hit);
    }
    m_LostFileList.clear();
}

// Reading a hit back

platform::FileDescriptor SuperRecover::openVolumeOf(const DeepScanFile& file)
{
    // Only a plain kernel name under /dev is opened.
    const std::string prefix = "/dev/";
    if (file.VolumeName.compare(0, prefix.size(), prefix) != 0)
        return platform::FileDescriptor();
    const std::string name = file.VolumeName.substr(prefix.size());
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return platform::FileDescriptor();
    return platform::FileDescriptor(platform::openDeviceReadOnly(name));
}

bool SuperRecover::hitOnMedium(int fd, const DeepScanFile& file)
{
    platform::Geometry geometry;
    const uint64_t start = file.Base + file.Offset;
    // The fields may come from an imported record: every sum is checked.
    return fd >= 0 && platform::deviceGeometry(fd, geometry) && start >= file.Base && start <= geometry.byteSize &&
           file.FileSize <= geometry.byteSize - start && start <= uint64_t(INT64_MAX);
}

template <class Sink>
bool SuperRecover::readHit(int fd, const DeepScanFile& file, Sink&& sink, bool& firstReadFailed)
{
    firstReadFailed = false;
    const uint64_t start = file.Base + file.Offset;
    if (!hitOnMedium(fd, file)) {
        firstReadFailed = true;
        return false;
    }
    std::vector<uint8_t> piece;
    try {
        piece.resize(static_cast<size_t>(std::min<uint64_t>(file.FileSize, kPieceBytes)));
    } catch (const std::bad_alloc&) {
        firstReadFailed = true;
        return false;
    }
    for (uint64_t done = 0; done < file.FileSize;) {
        const size_t len = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, file.FileSize - done));
        const ssize_t got = platform::preadFull(fd, piece.data(), len, static_cast<int64_t>(start + done));
        if (got < 0 || static_cast<size_t>(got) != len) {
            firstReadFailed = done == 0;
            return false;
        }
        if (!sink(piece.data(), len))
            return false;
        done += len;
    }
    return true;
}

void SuperRecover::showWrongDisk()
{
    platform::InterfaceHooks& hooks = platform::hooks();
    platform::AlertText alert;
    alert.informative = hooks.languageText("Message", "WrongDisk");
    alert.buttons = {"OK"};
    hooks.runModalAlert(alert);
}

bool SuperRecover::RecoveryFile(const DeepScanFile& file, const std::string& fileName, const std::string& savePath)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    return fd.valid() && RecoveryFile(file, fd.get(), fileName, savePath);
}

bool SuperRecover::RecoveryFile(const DeepScanFile& file, int deviceFd, const std::string& fileName,
                                const std::string& savePath)
{
    // A hit that does not lie on the medium creates no output.
    if (!hitOnMedium(deviceFd, file))
        return false;
    RecoveryOutput out(nullptr, file.FileSize, fileName); // progress is reported per piece here
    if (!out.create(savePath))
        return false;
    RecoverFileDataSource* progress = recoverFileDataSource;
    if (progress)
        progress->RecoverProgress(file.FileSize, 0, fileName);
    bool firstFailed = false;
    const bool ok = readHit(
        deviceFd, file,
        [&](const uint8_t* data, size_t len) {
            if (!out.writePiece(data, len))
                return false;
            if (len == static_cast<size_t>(kPieceBytes) && progress)
                progress->RecoverProgress(file.FileSize, out.written(), fileName);
            return true;
        },
        firstFailed);
    out.close();
    if (!ok)
        return false;
    if (progress)
        progress->RecoverProgress(file.FileSize, file.FileSize, fileName);
    return true;
}

FileBytes SuperRecover::getFileData(const DeepScanFile& file)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    if (!fd.valid())
        return std::nullopt;
    return getFileData(file, fd.get());
}

FileBytes SuperRecover::getFileData(const DeepScanFile& file, int deviceFd)
{
    if (deviceFd < 0)
        return std::nullopt;
    std::vector<uint8_t> data;
    bool firstFailed = false;
    bool ok = false;
    try {
        ok = readHit(
            deviceFd, file,
            [&](const uint8_t* bytes, size_t len) {
                data.insert(data.end(), bytes, bytes + len);
                return true;
            },
            firstFailed);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        if (firstFailed)
            showWrongDisk();
        return std::nullopt;
    }
    return data;
}

PreviewPtr SuperRecover::deepPreview(int fd, const DeepScanFile& file, bool& unreadable)
{
    unreadable = false;
    const std::string ext = "." + file.Extname;
    if (!FileSupportManager::hasDeepPreview(ext))
        return nullptr;
    const uint32_t sector = file.isAPFS ? 4096 : 512;
    const int64_t start = static_cast<int64_t>(file.Base + file.Offset);
    const int64_t block = file.ReadBlockSize ? static_cast<int64_t>(file.ReadBlockSize) : 512;
    int64_t window = start % sector + static_cast<int64_t>(file.FileSize);
    window = std::clamp<int64_t>((window + block - 1) / block * block, block, kMaxWindowSize);
    CDiskMappingPointer reader(fd, start, window, sector, 0, 0);
    if (reader.m_Error == -1) {
        showWrongDisk();
        unreadable = true;
        return nullptr;
    }
    FileSupportManager manager;
    return manager.getPreviewDeepData(reader, file.FileSize, ext);
}

PreviewBytes SuperRecover::getPreviewThumbnail(const DeepScanFile& file)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    return fd.valid() ? getPreviewThumbnail(file, fd.get()) : nullptr;
}

PreviewPtr SuperRecover::getPreview(const DeepScanFile& file)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    return fd.valid() ? getPreview(file, fd.get()) : nullptr;
}

PreviewBytes SuperRecover::getPreviewThumbnail(const DeepScanFile& file, int deviceFd)
{
    if (deviceFd < 0)
        return nullptr;
    bool unreadable = false;
    if (PreviewPtr p = deepPreview(deviceFd, file, unreadable))
        return PreviewBytes(p, &p->bytes);
    const FileBytes data = unreadable ? std::nullopt : getFileData(file, deviceFd);
    FileSupportManager manager;
    return data ? manager.getPreviewThumbnailData(*data, "." + file.Extname) : nullptr;
}

PreviewPtr SuperRecover::getPreview(const DeepScanFile& file, int deviceFd)
{
    if (deviceFd < 0)
        return nullptr;
    bool unreadable = false;
    if (PreviewPtr p = deepPreview(deviceFd, file, unreadable))
        return p;
    const FileBytes data = unreadable ? std::nullopt : getFileData(file, deviceFd);
    FileSupportManager manager;
    return data ? manager.getPreviewData(*data, "." + file.Extname) : nullptr;
}
