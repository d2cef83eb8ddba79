#include "ScanLib/ScanExFAT.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DiskLib/TextConversions.h"
#include "ExFATLib/ExFATVolume.h"

namespace {
constexpr uint64_t kProgressSpan = 20000;
// Root folders begin with the volume label, the allocation bitmap and the up-case table.
constexpr size_t kRootHeaderBytes = 3 * kExFATEntrySize;
// Clusters the formatted sweep reads at once.
constexpr uint64_t kSweepChunkBytes = 4u << 20;
// exFAT folders are at most 256 MiB long; a larger recorded size is damage.
constexpr uint64_t kMaxFolderBytes = 256u << 20;
// The longest set reaches this far past its first byte.
constexpr size_t kLongestSet = (kExFATMaxSecondaryCount + 1) * kExFATEntrySize;

// Clusters that must follow a cluster in memory so a set begun in it can be read whole.
size_t spillClusters(uint32_t clusterSize) { return (kLongestSet + clusterSize - 1) / clusterSize; }

// A folder's clusters: a FAT chain, or a run of consecutive clusters.
struct FolderClusters {
    std::vector<uint32_t> chain;
    uint64_t start = 0;
    uint64_t runLength = 0;
    uint64_t size() const { return chain.empty() ? runLength : chain.size(); }
    uint64_t at(uint64_t i) const { return chain.empty() ? start + i : chain[i]; }
};
} // namespace

void ScanExFAT::setProgress(uint64_t done, const std::wstring& currentDir)
{
    setProgress(done, kProgressSpan, currentDir);
}

void ScanExFAT::setProgress(uint64_t done, uint64_t total, const std::wstring& currentDir)
{
    if (delegate)
        delegate->scanProgress(done, total, WStringToNSString(currentDir));
}

void ScanExFAT::scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir)
{
    FileRecordCount = FindFileCount = IgnoreFileCount = 0;
    m_WalkedFolders.clear();
    const std::wstring root = NSStringToWString(rootDir);
    CExFATVolume volume(bsdName, root);
    if (!volume.IsOpened())
        return;
    // The walk starts at the root: the volume finds no folder below it by path.
    intoDir(volume, volume.GetRootDirCluster(), root, true, false, 0, false, false);
    if (delegate)
        delegate->scanComplete();
}

bool ScanExFAT::usable(const CExFATVolume& volume, const ExFATEntrySet& set, bool formated) const
{
    if (set.validDataLength == 0 || set.name.empty() || !volume.IsHeapCluster(set.firstCluster))
        return false;
    if (formated && m_FindClusterList.count(set.firstCluster))
        return false;
    return set.secondaryFlags == 1 || set.secondaryFlags == 3;
}

DeletedFilePtr ScanExFAT::makeFile(CExFATVolume& volume, const ExFATEntrySet& set, const std::wstring& dir,
                                   bool formated)
{
    auto file = std::make_shared<DeletedFile>();
    file->FileName = WStringToNSString(set.name);
    file->Path = WStringToNSString(dir);
    file->WriteTime = ExFATTimeText(set.bytes, 1);
    file->FileSize = set.validDataLength;
    file->StartCluster = set.firstCluster;
    // The writer reads files marked so from consecutive clusters.
    file->DeleteMark = set.deleted || set.contiguous();
    file->PerRecoverSuccess = set.contiguous() ? -1 : volume.GetRecoverPercent(set.bytes);
    file->FoundByFormattedScan = formated;
    return file;
}

void ScanExFAT::reportFile(CExFATVolume& volume, const ExFATEntrySet& set, const std::wstring& dir, bool formated)
{
    if (!delegate)
        return;
    DeletedFilePtr file = makeFile(volume, set, dir, formated);
    ++FindFileCount;
    if (formated)
        m_FindClusterList.insert(set.firstCluster);
    else
        setProgress(FindFileCount % kProgressSpan, dir);
    delegate->addDeletedFile(file);
}

ScanExFAT::Walk ScanExFAT::walkSets(const platform::ByteView& window, size_t clusterBytes, size_t& offset,
                                    bool limitSecondaries, const SetHandler& handler)
{
    size_t off = offset;
    while (off < clusterBytes) {
        const platform::ByteView entries = window.from(off);
        if ((entries.u8(0) | kExFATInUse) != kExFATFileEntry) {
            // Secondary entries of a set begun earlier, and every other kind, are stepped over.
            off += kExFATEntrySize;
            continue;
        }
        isPause();
        if (isStop())
            return Walk::Stop;
        ExFATEntrySet set;
        const ExFATSetStatus status = ParseExFATEntrySet(entries, set);
        if (status == ExFATSetStatus::TooManySecondaries && limitSecondaries)
            return Walk::EndFolder;
        const bool sound = status == ExFATSetStatus::Valid;
        if (!sound && status != ExFATSetStatus::ChecksumMismatch) {
            // A damaged set may hide a sound one in the entries it claims.
            off += kExFATEntrySize;
            continue;
        }
        const Walk w = handler(set, ExFATEntryKind(set.bytes));
        if (w != Walk::Continue)
            return w;
        // A set whose checksum fails is reported, but a newer set may have taken over some of
        // the entries it claims: only its file entry is passed, the rest are stepped over.
        off += sound ? set.byteLength() : kExFATEntrySize;
    }
    offset = off - clusterBytes;
    return Walk::Continue;
}

bool ScanExFAT::intoDir(CExFATVolume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                        bool parentDirIsDel, uint64_t fileSize, bool contiguous, bool formated)
{
    isPause();
    if (isStop())
        return false;
    std::printf("Into DIR=%s\n", WStringToNSString(startDir).c_str());
    if (m_Depth >= kMaxFolderDepth)
        return false;
    if (!formated)
        m_WalkedFolders.insert(cluster);

    FolderClusters clusters;
    auto consecutive = [&] {
        clusters.start = cluster;
        const uint64_t left = volume.IsHeapCluster(cluster) ? volume.GetLastCluster() - cluster + 1 : 0;
        clusters.runLength = std::min(volume.ClustersFor(std::min(fileSize, kMaxFolderBytes)), left);
    };
    if (fileSize != 0 && contiguous)
        consecutive();
    else if (formated && cluster <= 127) {
        if (fileSize != 0)
            consecutive();
    } else if (!volume.GetFileClusterList(cluster, clusters.chain, kMaxFolderBytes))
        clusters.chain.assign(1, cluster);

    const size_t cs = volume.GetClusterSize();
    const size_t spill = spillClusters(volume.GetClusterSize());
    std::vector<uint8_t> buffer((1 + spill) * cs);
    std::vector<bool> readable(1 + spill, false);
    std::vector<uint64_t> loaded(1 + spill, 0); // list index held by each slot, plus one; 0 for none
    auto load = [&](uint64_t k) {
        // Slide what is already in memory, then read the slots still missing.
        if (loaded[0] == k) { // slot 0 holds index k - 1
            std::move(buffer.begin() + cs, buffer.end(), buffer.begin());
            std::rotate(readable.begin(), readable.begin() + 1, readable.end());
            std::rotate(loaded.begin(), loaded.begin() + 1, loaded.end());
            loaded.back() = 0;
        }
        for (size_t s = 0; s <= spill; ++s) {
            if (loaded[s] == k + s + 1)
                continue;
            loaded[s] = k + s + 1;
            readable[s] = k + s < clusters.size() && volume.ReadCluster(clusters.at(k + s), &buffer[s * cs], cs);
        }
    };

    const SetHandler handler = [&](const ExFATEntrySet& set, int kind) -> Walk {
        if (!usable(volume, set, formated))
            return Walk::Continue;
        switch (kind) {
        case kKindFolder:
        case kKindDeletedFolder: {
            if (!formated && m_WalkedFolders.count(set.firstCluster))
                return Walk::Continue;
            if (formated)
                m_FindClusterList.insert(set.firstCluster);
            ++m_Depth;
            intoDir(volume, set.firstCluster, startDir + set.name + L"/", false,
                    kind == kKindDeletedFolder ? true : parentDirIsDel, set.validDataLength, set.contiguous(), formated);
            --m_Depth;
            return isStop() ? Walk::Stop : Walk::Continue;
        }
        case kKindFile:
            ++FileRecordCount;
            if (parentDirIsDel)
                reportFile(volume, set, startDir, formated);
            return Walk::Continue;
        case kKindDeletedFile:
            ++FileRecordCount;
            reportFile(volume, set, startDir, formated);
            return Walk::Continue;
        default:
            return Walk::Continue;
        }
    };

    size_t carry = 0;
    for (uint64_t k = 0; k < clusters.size(); ++k) {
        isPause();
        if (isStop())
            break;
        if (formated)
            m_FindClusterList.insert(static_cast<uint32_t>(clusters.at(k)));
        load(k);
        if (!readable[0]) {
            carry = 0;
            continue;
        }
        size_t have = 1;
        while (have <= spill && readable[have])
            ++have;
        const platform::ByteView window(buffer.data(), have * cs);
        if (isRootDir && k == 0) {
            if (ExFATEntryKind(window.sub(0, kExFATEntrySize)) != kKindVolumeLabel ||
                ExFATEntryKind(window.sub(32, kExFATEntrySize)) != kKindAllocationBitmap ||
                ExFATEntryKind(window.sub(64, kExFATEntrySize)) != kKindUpcaseTable) {
                std::printf("[Brelvast] CScanDiskDlg::IntoDir - invalid dir = %s.\n", WStringToNSString(startDir).c_str());
                return false;
            }
            carry = kRootHeaderBytes;
        }
        if (walkSets(window, cs, carry, true, handler) != Walk::Continue)
            break;
    }
    return false;
}

void ScanExFAT::formattedScan(const std::string& bsdName, const std::string& scanPath)
{
    FileRecordCount = FindFileCount = IgnoreFileCount = 0;
    m_FindClusterList.clear();
    const std::wstring path = NSStringToWString(scanPath);
    CExFATVolume volume(bsdName, path);
    if (!volume.IsOpened())
        return;
    std::unordered_set<uint32_t> folders; // first clusters of the folders the sweep found
    std::vector<DeletedFilePtr> held;

    const uint64_t cs = volume.GetClusterSize();
    const uint64_t spill = spillClusters(volume.GetClusterSize());
    const uint64_t chunk = std::max<uint64_t>(1, kSweepChunkBytes / cs);
    const uint64_t last = volume.GetLastCluster();
    std::vector<uint8_t> buffer((chunk + spill) * cs);
    std::vector<bool> readable(chunk + spill);
    bool stopped = false;
    size_t carry = 0;
    std::wstring pathText;

    const SetHandler handler = [&](const ExFATEntrySet& set, int kind) -> Walk {
        if (!usable(volume, set, false))
            return Walk::Continue;
        switch (kind) {
        case kKindFolder:
        case kKindDeletedFolder:
            pathText = path + set.name + L"/";
            folders.insert(set.firstCluster);
            intoDir(volume, set.firstCluster, pathText, false, true, set.validDataLength, set.contiguous(), true);
            return isStop() ? Walk::Stop : Walk::Continue;
        case kKindFile:
        case kKindDeletedFile:
            ++FileRecordCount;
            pathText = path + L"/" + set.name;
            if (delegate)
                held.push_back(makeFile(volume, set, path, true));
            return Walk::Continue;
        default:
            return Walk::Continue;
        }
    };

    for (uint64_t base = 2; base <= last && !stopped; base += chunk) {
        const uint64_t count = std::min(chunk + spill, last - base + 1);
        if (volume.ReadClusters(base, count, buffer.data()))
            std::fill(readable.begin(), readable.begin() + count, true);
        else
            for (uint64_t i = 0; i < count; ++i)
                readable[i] = volume.ReadCluster(base + i, &buffer[i * cs], cs);
        for (uint64_t i = 0; i < std::min(chunk, count); ++i) {
            const uint64_t c = base + i;
            isPause();
            if (isStop()) {
                stopped = true;
                break;
            }
            if (folders.count(static_cast<uint32_t>(c)) || !readable[i]) {
                carry = 0;
                continue;
            }
            uint64_t have = 1;
            while (have <= spill && i + have < count && readable[i + have])
                ++have;
            pathText.clear();
            if (walkSets(platform::ByteView(&buffer[i * cs], have * cs), cs, carry, false, handler) == Walk::Stop) {
                stopped = true;
                break;
            }
            setProgress(c - 1, last - 1, pathText);
        }
    }

    if (!delegate)
        return;
    // Files a folder walk has reported already are not reported again.
    for (const DeletedFilePtr& file : held) {
        const uint32_t first = static_cast<uint32_t>(file->StartCluster);
        if (folders.count(first) || m_FindClusterList.count(first))
            continue;
        ++FindFileCount;
        delegate->addDeletedFile(file);
    }
    delegate->scanComplete();
}
