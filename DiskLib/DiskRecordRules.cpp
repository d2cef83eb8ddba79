#include "DiskLib/DiskRecordRules.h"

#include <cstring>

#include "DiskLib/SysfsBlock.h"

namespace {
struct KindRow {
    const char* fsType;
    const char* kind;
};
const KindRow kKinds[] = {
    {"exfat", "exfat"}, {"vfat", "msdos"},    {"msdos", "msdos"}, {"fat", "msdos"},
    {"hfsplus", "hfs"}, {"hfs", "hfs"},       {"apfs", "apfs"},
};

struct TypeRow {
    const char* kind;
    const char* version; // "" for any
    const char* type;
};
const TypeRow kTypes[] = {
    {"msdos", "FAT32", "MS-DOS (FAT32)"},
    {"msdos", "FAT16", "MS-DOS (FAT16)"},
    {"msdos", "FAT12", "MS-DOS (FAT12)"},
    {"msdos", "", "MS-DOS"},
    {"ntfs", "", "Windows NT File System (NTFS)"},
    {"exfat", "", "ExFAT"},
    {"hfs+", "", "Mac OS Extended"},
    {"hfsx", "", "Mac OS Extended (Case-sensitive)"},
    {"hfs", "", "Mac OS Extended"},
    {"apfs", "", "APFS"},
};

const char* const kHiddenNames[] = {"EFI System Partition", "Recovery HD", "Recovery", "VM", "Preboot"};

bool endsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string decoded(const DiskDescription& d, const char* encKey, const char* plainKey)
{
    std::string v = d.property(encKey);
    v = v.empty() ? d.property(plainKey) : decodeUdevText(v);
    return sysfsText(v);
}

void appendWord(std::string& to, const std::string& word)
{
    if (word.empty() || to.find(word) != std::string::npos)
        return;
    if (!to.empty())
        to += ' ';
    to += word;
}

std::string baseName(const std::string& path)
{
    std::string p = path;
    const std::string deleted = " (deleted)";
    if (endsWith(p, deleted.c_str()))
        p.resize(p.size() - deleted.size());
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8Length(const std::string& s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

const char* knownKindOf(const std::string& fsType)
{
    if (endsWith(fsType, "ntfs") || endsWith(fsType, "NTFS"))
        return "ntfs";
    for (const auto& row : kKinds)
        if (fsType == row.kind || fsType == row.fsType)
            return row.kind;
    return nullptr;
}
} // namespace

std::string volumeKindOf(const std::string& fsType)
{
    const char* kind = knownKindOf(fsType);
    return kind ? kind : fsType;
}

bool isReadFileSystem(const std::string& fsType) { return knownKindOf(fsType) != nullptr; }

std::string recordedKind(const DiskDescription& d, int64_t language)
{
    const std::string fsType = d.property("ID_FS_TYPE");
    if (!d.parentName.empty())
        return volumeKindOf(fsType);
    const bool noTable = d.property("ID_PART_TABLE_TYPE").empty() || d.partitionTableEntries == 0;
    if (isReadFileSystem(fsType) && d.partitionDevices == 0 && noTable)
        return volumeKindOf(fsType);
    return wholeDiskKind(language);
}

std::string unmountedRootDir(const std::string& volumeName, const std::string& mediaName)
{
    std::string name = safeFileName(volumeName);
    if (name.empty())
        name = safeFileName(mediaName);
    return "/" + name + "/";
}

std::string volumeTypeOf(const std::string& kind, const std::string& fsVersion, const std::string& fsType)
{
    for (const auto& row : kTypes)
        if (kind == row.kind && (row.version[0] == '\0' || fsVersion == row.version))
            return row.type;
    return fsType;
}

std::string wholeDiskKind(int64_t language) { return language == 1 ? "物理磁盘" : "Disk"; }

bool isWholeDiskKind(const std::string& kind) { return kind == wholeDiskKind(0) || kind == wholeDiskKind(1); }

std::string labelOf(const DiskDescription& d) { return decoded(d, "ID_FS_LABEL_ENC", "ID_FS_LABEL"); }

std::string mediaNameOf(const DiskDescription& d)
{
    std::string disk;
    if (d.isLoop) {
        disk = "Disk Image";
        appendWord(disk, baseName(d.loopBackingFile));
    } else {
        std::string vendor = decoded(d, "ID_VENDOR_ENC", "ID_VENDOR");
        std::string model = decoded(d, "ID_MODEL_ENC", "ID_MODEL");
        std::string serial = sysfsText(d.property("ID_SERIAL_SHORT"));
        if (vendor.empty())
            vendor = d.vendor;
        if (model.empty())
            model = d.model;
        if (serial.empty())
            serial = d.serial;
        appendWord(disk, vendor);
        appendWord(disk, model);
        appendWord(disk, serial);
        if (disk.empty() && d.parentName.empty()) {
            std::string uuid = d.property("ID_PART_TABLE_UUID");
            if (uuid.empty())
                uuid = d.property("ID_FS_UUID");
            disk = "Disk";
            appendWord(disk, uuid);
        }
        if (disk.empty())
            disk = "Disk";
    }
    std::string name = disk;
    if (!d.parentName.empty()) {
        name = labelOf(d);
        if (name.empty())
            name = sysfsText(decodeUdevText(d.property("ID_PART_ENTRY_NAME")));
        if (name.empty())
            name = disk + " " + std::to_string(d.partitionNumber);
    }
    std::string safe = safeFileName(name);
    return safe.empty() ? safeFileName(disk) : safe;
}

std::string safeFileName(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8Length(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        if (n == 0 || c < 0x20 || c == 0x7F || c == '/' || c == '\\') {
            out += '_';
            i += n ? n : 1;
            continue;
        }
        if (out.size() + n > 200)
            break;
        out.append(text, i, n);
        i += n;
    }
    size_t b = 0;
    while (b < out.size() && (out[b] == ' ' || out[b] == '.'))
        ++b;
    size_t e = out.size();
    while (e > b && out[e - 1] == ' ')
        --e;
    return out.substr(b, e - b);
}

bool isHiddenMediaName(const std::string& name)
{
    for (const char* hidden : kHiddenNames)
        if (name == hidden)
            return true;
    return false;
}
