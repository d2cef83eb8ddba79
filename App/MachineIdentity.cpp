#include "MachineIdentity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// "aa:bb:cc:dd:ee:ff" to six bytes; false for anything else.
bool parseMac(const std::string& text, unsigned char out[6])
{
    unsigned v[6];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<unsigned char>(v[i]);
    return true;
}

bool safeInterfaceName(const std::string& name)
{
    return !name.empty() && name.size() < 64 && name != "." && name != ".." &&
           name.find('/') == std::string::npos;
}

std::string defaultRouteInterface(const std::string& routeFile)
{
    std::ifstream in(routeFile);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags))
            continue;
        const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination == "00000000" && (f & 0x1) && safeInterfaceName(iface))
            return iface; // RTF_UP
    }
    return {};
}

bool isEthernet(const std::string& netRoot, const std::string& name)
{
    return firstLine(netRoot + "/" + name + "/type") == "1"; // ARPHRD_ETHER
}

bool hasDevice(const std::string& netRoot, const std::string& name)
{
    struct stat st {};
    return ::stat((netRoot + "/" + name + "/device").c_str(), &st) == 0;
}

bool readMac(const std::string& netRoot, const std::string& name, unsigned char out[6])
{
    return parseMac(firstLine(netRoot + "/" + name + "/address"), out);
}

} // namespace

std::string primaryMacAddressText(const std::string& netRoot, const std::string& routeFile)
{
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    bool found = false;
    const std::string routed = defaultRouteInterface(routeFile);
    if (!routed.empty() && isEthernet(netRoot, routed))
        found = readMac(netRoot, routed, mac);
    if (!found) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(netRoot.c_str())) {
            while (const dirent* e = ::readdir(dir))
                if (safeInterfaceName(e->d_name))
                    names.emplace_back(e->d_name);
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            if (isEthernet(netRoot, name) && hasDevice(netRoot, name) && readMac(netRoot, name, mac)) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        std::fill(mac, mac + 6, 0);
    std::string text;
    for (int i = 0; i < 6; ++i) {
        if (i)
            text += ':';
        text += std::to_string(mac[i]);
    }
    return text;
}

std::string systemVersionFrom(const std::string& osReleasePath)
{
    std::ifstream in(osReleasePath);
    std::string line;
    const std::string key = "VERSION_ID=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

std::string preferredLocaleName()
{
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string first(language);
        first = first.substr(0, first.find(':'));
        if (!first.empty())
            return first;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return {};
}

int64_t languageForLocale(const std::string& localeName)
{
    // "zh_TW.UTF-8@euro" -> language "zh", rest "TW"; "zh-Hant-HK" and "zh_Hant_TW" name a script.
    std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    std::replace(name.begin(), name.end(), '-', '_');
    std::vector<std::string> parts;
    std::istringstream in(name);
    for (std::string part; std::getline(in, part, '_');)
        parts.push_back(part);
    if (parts.empty() || parts[0] != "zh")
        return 0;
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i] == "TW" || parts[i] == "HK" || parts[i] == "MO" || parts[i] == "Hant")
            return 2;
    return 0;
}

std::string downloadOriginOf(const std::string& path)
{
    char buf[4096];
    const ssize_t n = ::getxattr(path.c_str(), "user.xdg.origin.url", buf, sizeof buf);
    if (n <= 0)
        return "unknown";
    std::string url(buf, static_cast<size_t>(n));
    url.erase(std::remove(url.begin(), url.end(), '\n'), url.end());
    url = url.substr(0, url.find('\0'));
    return url.empty() ? "unknown" : url;
}
