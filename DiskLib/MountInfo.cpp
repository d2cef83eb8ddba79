#include "DiskLib/MountInfo.h"

#include <sstream>

#include "DiskLib/SysfsBlock.h"

namespace {
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string f;
    while (in >> f)
        fields.push_back(f);
    return fields;
}

bool hasOption(const std::string& list, const char* option)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, option) == 0)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

bool MountEntry::readOnly() const { return hasOption(options, "ro") || hasOption(superOptions, "ro"); }

std::string decodeMountField(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(const std::string& text)
{
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    std::vector<MountEntry> table;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = splitFields(line);
        if (f.size() < 7)
            continue;
        size_t dash = 6;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        if (dash + 2 >= f.size())
            continue;
        MountEntry e;
        if (!parseDevNumber(f[2], e.major, e.minor))
            continue;
        e.root = decodeMountField(f[3]);
        e.mountPoint = decodeMountField(f[4]);
        e.options = f[5];
        e.fsType = decodeMountField(f[dash + 1]);
        e.source = decodeMountField(f[dash + 2]);
        if (dash + 3 < f.size())
            e.superOptions = f[dash + 3];
        table.push_back(std::move(e));
    }
    return table;
}

bool pathWithin(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint.empty() || path.compare(0, mountPoint.size(), mountPoint) != 0)
        return false;
    return path.size() == mountPoint.size() || mountPoint.back() == '/' || path[mountPoint.size()] == '/';
}

const MountEntry* mountOfDevice(const std::vector<MountEntry>& table, unsigned major, unsigned minor)
{
    const MountEntry* found = nullptr;
    for (const auto& e : table) {
        if (e.major != major || e.minor != minor)
            continue;
        if (e.root == "/")
            return &e;
        if (!found)
            found = &e;
    }
    return found;
}

const MountEntry* mountHoldingPath(const std::vector<MountEntry>& table, const std::string& path)
{
    const MountEntry* best = nullptr;
    for (const auto& e : table)
        if (pathWithin(path, e.mountPoint) && (!best || e.mountPoint.size() >= best->mountPoint.size()))
            best = &e;
    return best;
}
