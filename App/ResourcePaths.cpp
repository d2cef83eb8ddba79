#include "ResourcePaths.h"

#include <climits>
#include <unistd.h>

std::string executableFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string applicationResourceFolder()
{
    const std::string bin = executableFolder();
    const size_t slash = bin.rfind('/');
    const std::string prefix = slash == std::string::npos ? ".." : bin.substr(0, slash);
    return prefix + "/share/velmor";
}

std::string bundleDefaultsPath() { return applicationResourceFolder() + "/Configuration.plist"; }

std::string languageFolder() { return applicationResourceFolder() + "/languages"; }
