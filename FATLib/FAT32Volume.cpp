#include "FATLib/FAT32Volume.h"

#include <cwctype>

#include "DiskLib/TextConversions.h"
#include "FATLib/FATDirEntry.h"

namespace {
// FAT32 entries hold 28 bits; a link to a free cluster is logged.
constexpr FATVariant kFAT32{ParseFAT32BootSector, 0x0FFFFFFF, 0x0FFFFFF0, 0x0FFFFFF8, "CFAT32Volume", true};

std::wstring upper(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}
} // namespace

CFAT32Volume::CFAT32Volume(const std::string& bsdName, const std::wstring& rootPath)
    : CFATVolumeT(kFAT32, bsdName, rootPath)
{
}

int32_t CFAT32Volume::GetRecoverPercent(platform::ByteView bytes)
{
    // A deleted entry whose high word reads zero may have lost it: the run is likely, not sure.
    const fat::DirEntry entry(bytes);
    return recoverPercent(entry, entry.firstCluster(), entry.highCluster() == 0 ? 99 : 100);
}

uint32_t CFAT32Volume::FindPathCluster(const std::wstring& path)
{
    std::wstring rest;
    if (!pathBelowRoot(path, rest))
        return kNoCluster;
    if (rest.empty())
        return m_Geometry.RootCluster;
    return followPath(m_Geometry.RootCluster, rest.c_str(),
                      [this](uint32_t cluster, const std::wstring& name) { return FindNameInDir(cluster, name); });
}

uint32_t CFAT32Volume::FindNameInDir(uint32_t dirCluster, const std::wstring& name)
{
    const std::wstring wanted = upper(name);
    return findInFolder(dirCluster, [&wanted](const fat::DirEntry&, const std::wstring& candidate) {
        return upper(candidate) == wanted;
    });
}
