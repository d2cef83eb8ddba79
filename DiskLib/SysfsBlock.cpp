#include "DiskLib/SysfsBlock.h"

#include <cctype>

const char* const kSysfsBlockAttributes[] = {
    "size", "dev", "ro", "partition", "removable", "queue/logical_block_size",
    "device/model", "device/vendor", "device/serial", "serial", "loop/backing_file",
};
const size_t kSysfsBlockAttributeCount = sizeof kSysfsBlockAttributes / sizeof kSysfsBlockAttributes[0];

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

std::string attribute(const std::map<std::string, std::string>& attrs, const std::string& key)
{
    auto it = attrs.find(key);
    return it == attrs.end() ? std::string() : sysfsText(it->second);
}

bool has(const std::map<std::string, std::string>& attrs, const std::string& key) { return attrs.count(key) != 0; }

bool flag(const std::map<std::string, std::string>& attrs, const std::string& key)
{
    uint64_t v = 0;
    return parseSysfsUnsigned(attribute(attrs, key), v) && v != 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
} // namespace

std::string sysfsText(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

bool parseSysfsUnsigned(const std::string& text, uint64_t& out)
{
    const std::string t = sysfsText(text);
    if (t.empty() || t.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

bool parseDevNumber(const std::string& text, unsigned& major, unsigned& minor)
{
    const std::string t = sysfsText(text);
    const size_t colon = t.find(':');
    uint64_t a = 0, b = 0;
    if (colon == std::string::npos || !parseSysfsUnsigned(t.substr(0, colon), a) ||
        !parseSysfsUnsigned(t.substr(colon + 1), b) || a > 0xFFFFFFFFu || b > 0xFFFFFFFFu)
        return false;
    major = static_cast<unsigned>(a);
    minor = static_cast<unsigned>(b);
    return true;
}

std::string parentFromDevicePath(const std::string& devicePath)
{
    std::string p = devicePath;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t last = p.rfind('/');
    if (last == std::string::npos || last == 0)
        return {};
    const std::string folder = p.substr(0, last);
    const size_t prev = folder.rfind('/');
    return prev == std::string::npos ? folder : folder.substr(prev + 1);
}

void fillFromSysfs(const SysfsBlockEntry& entry, DiskDescription& out)
{
    const auto& self = entry.attributes;
    out.name = entry.name;
    uint64_t v = 0;
    if (parseSysfsUnsigned(attribute(self, "size"), v))
        out.sectors512 = v;
    out.hasDevNumber = parseDevNumber(attribute(self, "dev"), out.devMajor, out.devMinor);
    out.readOnly = flag(self, "ro");
    out.partitionDevices = entry.partitionChildren;

    // A partition has a "partition" file and sits in its disk's folder; anything else is a disk.
    const bool partition = has(self, "partition");
    if (partition) {
        out.parentName = parentFromDevicePath(entry.devicePath);
        if (parseSysfsUnsigned(attribute(self, "partition"), v) && v <= 0xFFFFFFFFu)
            out.partitionNumber = static_cast<unsigned>(v);
    }
    const auto& disk = partition ? entry.parentAttributes : self;
    const std::string diskName = partition ? out.parentName : entry.name;
    if (parseSysfsUnsigned(attribute(disk, "queue/logical_block_size"), v))
        out.logicalBlockSize = v;
    out.removable = flag(disk, "removable");
    out.isLoop = startsWith(diskName, "loop") && has(disk, "loop/backing_file");
    out.loopBackingFile = attribute(disk, "loop/backing_file");
    out.onUsb = entry.devicePath.find("/usb") != std::string::npos;
    out.model = attribute(disk, "device/model");
    out.vendor = attribute(disk, "device/vendor");
    out.serial = attribute(disk, "device/serial");
    if (out.serial.empty())
        out.serial = attribute(disk, "serial");
}

std::string decodeUdevText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int hi = hexValue(text[i + 2]), lo = hexValue(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}
