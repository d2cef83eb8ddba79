#include "ResourcePaths.h"

#include <climits>
#include <sys/stat.h>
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

std::string imageFolder() { return applicationResourceFolder() + "/images"; }

std::string imagePath(const std::string& name, bool light)
{
    const std::string png = ".png";
    std::string base = name;
    if (base.size() >= png.size() && base.compare(base.size() - png.size(), png.size(), png) == 0)
        base.resize(base.size() - png.size());
    const std::string folder = imageFolder() + "/";
    if (!light) {
        const std::string dark = folder + base + "_black" + png;
        struct stat st {};
        if (::stat(dark.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return dark;
    }
    return folder + base + png;
}
