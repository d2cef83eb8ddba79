#include "platform/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
std::string envFolder(const char* name)
{
    const char* v = std::getenv(name);
    // The XDG rules ignore relative paths.
    return (v && v[0] == '/') ? std::string(v) : std::string();
}
} // namespace

std::string homeFolder()
{
    std::string h = envFolder("HOME");
    if (!h.empty())
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string cachesFolder()
{
    std::string v = envFolder("XDG_CACHE_HOME");
    return v.empty() ? homeFolder() + "/.cache" : v;
}

std::string runtimeFolder() { return envFolder("XDG_RUNTIME_DIR"); }

std::string applicationSupportFolder()
{
    std::string v = envFolder("XDG_DATA_HOME");
    return v.empty() ? homeFolder() + "/.local/share" : v;
}

std::string downloadsFolder()
{
    std::string config = envFolder("XDG_CONFIG_HOME");
    if (config.empty())
        config = homeFolder() + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    while (std::getline(dirs, line)) {
        if (line.rfind(key, 0) != 0 || line.back() != '"')
            continue;
        std::string v = line.substr(key.size(), line.size() - key.size() - 1);
        if (v.rfind("$HOME", 0) == 0)
            v = homeFolder() + v.substr(5);
        if (!v.empty() && v[0] == '/')
            return v;
    }
    return homeFolder() + "/Downloads";
}

bool makeFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
