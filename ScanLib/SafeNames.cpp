#include "ScanLib/SafeNames.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr size_t kMaxExtensionBytes = 32;
constexpr unsigned kMaxNumber = 100000;

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest head of text of at most limit bytes that does not split a UTF-8 character.
std::string headOf(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t n = limit;
    while (n > 0 && isContinuation(text[n]))
        --n;
    return text.substr(0, n);
}

// base + tail within kMaxNameBytes: the base gives way, the tail (extension, number) is kept.
std::string fit(const std::string& base, const std::string& tail)
{
    if (tail.size() >= kMaxNameBytes)
        return headOf(base + tail, kMaxNameBytes);
    return headOf(base, kMaxNameBytes - tail.size()) + tail;
}

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string safeNameComponent(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        out.push_back(c == '/' ? ':' : c == '\0' ? '_' : c);
    if (out.empty() || out == ".")
        return "_";
    if (out == "..")
        return "__";
    if (out.size() <= kMaxNameBytes)
        return out;
    const size_t dot = out.rfind('.');
    if (dot != std::string::npos && dot > 0 && out.size() - dot <= kMaxExtensionBytes)
        return fit(out.substr(0, dot), out.substr(dot));
    return headOf(out, kMaxNameBytes);
}

std::vector<std::string> safeFolderParts(std::string_view path)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > begin)
            parts.push_back(safeNameComponent(path.substr(begin, end - begin)));
        begin = end + 1;
    }
    return parts;
}

std::string freeName(const std::string& name, const NameTaken& taken)
{
    if (!taken(name))
        return name;
    const size_t dot = name.rfind('.');
    const std::string suffix = dot == std::string::npos ? std::string() : lowerAscii(name.substr(dot));
    const std::string base = name.substr(0, name.size() - suffix.size());
    for (unsigned k = 1; k <= kMaxNumber; ++k) {
        const std::string candidate = fit(base, "(" + std::to_string(k) + ")" + suffix);
        if (!taken(candidate))
            return candidate;
    }
    return "";
}

std::string freeNameAt(int folderFd, const std::string& name)
{
    return freeName(name, [folderFd](const std::string& n) {
        struct stat st {};
        return ::fstatat(folderFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    });
}

std::string folderNameAt(int folderFd, const std::string& name)
{
    return freeName(name, [folderFd](const std::string& n) {
        struct stat st {};
        if (::fstatat(folderFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno != ENOENT;
        return !S_ISDIR(st.st_mode);
    });
}

std::string freeSavePath(const std::string& folder, const std::string& name, const PathTaken& taken)
{
    const std::string free = freeName(name, [&](const std::string& n) { return taken(folder + "/" + n); });
    return free.empty() ? std::string() : folder + "/" + free;
}

std::string freeSavePath(const std::string& folder, const std::string& name)
{
    return freeSavePath(folder, name, pathExists);
}
