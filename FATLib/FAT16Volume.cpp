#include "FATLib/FAT16Volume.h"

#include "DiskLib/TextConversions.h"
#include "FATLib/FATDirEntry.h"

namespace {
// FAT16 opens and logs under the reader's old name and lets a link to a free cluster pass unlogged.
constexpr FATVariant kFAT16{ParseFAT16BootSector, 0xFFFF, 0xFFF0, 0xFFF8, "CFATVolume", false};

// Names match exactly; the volume label is no folder.
auto exactName(const std::wstring& name)
{
    return [name](const fat::DirEntry& entry, const std::wstring& candidate) {
        return !entry.isVolumeLabel() && candidate == name;
    };
}
} // namespace

CFAT16Volume::CFAT16Volume(const std::string& bsdName, const std::wstring& rootPath)
    : CFATVolumeT(kFAT16, bsdName, rootPath)
{
}

int32_t CFAT16Volume::GetRecoverPercent(platform::ByteView bytes)
{
    // FAT16 entries keep no high word: the low word is the whole start.
    const fat::DirEntry entry(bytes);
    return recoverPercent(entry, entry.lowCluster(), 100);
}

std::vector<uint8_t> CFAT16Volume::ReadRootDir(uint32_t& entryCount)
{
    entryCount = 0;
    if (!m_bOpened || m_Geometry.RootEntries == 0)
        return {};
    std::vector<uint8_t> root(size_t(m_Geometry.RootEntries) * fat::kDirEntrySize);
    if (!readVolume(m_Geometry.RootDirOffset, root.data(), root.size()))
        return {};
    entryCount = m_Geometry.RootEntries;
    return root;
}

uint32_t CFAT16Volume::FindPathCluster(const std::wstring& path)
{
    std::wstring rest;
    if (!pathBelowRoot(path, rest) || rest.empty())
        return kNoCluster;
    // The first component is looked up in the fixed root directory, the rest in cluster chains.
    const wchar_t* cursor = rest.c_str();
    wchar_t component[kMaxPathComponent + 1];
    if (NextPathComponent(cursor, component) == 0)
        return kNoCluster;
    uint32_t entryCount = 0;
    const std::vector<uint8_t> root = ReadRootDir(entryCount);
    const uint32_t top =
        findInEntries(platform::ByteView(root.data(), root.size()), 0, entryCount, exactName(component));
    return followPath(top, cursor, [this](uint32_t cluster, const std::wstring& name) {
        return findInFolder(static_cast<uint16_t>(cluster), exactName(name));
    });
}
