#include "Preview/core/OpenWithGuard.h"

#include <algorithm>

#include "App/core/StringHelpers.h"

namespace {

const char* const kRefusedExtensions[] = {
    ".desktop", ".sh",  ".bash", ".zsh", ".csh", ".ksh", ".fish", ".run", ".bin", ".appimage", ".exe", ".com",
    ".bat",     ".cmd", ".msi",  ".scr", ".pif", ".lnk", ".jar",  ".jnlp", ".py", ".pyw",     ".pl",  ".rb",
    ".php",     ".tcl", ".lua",  ".ps1", ".vbs", ".vbe", ".wsf",  ".hta", ".reg", ".deb",     ".rpm", ".apk",
    ".flatpak", ".flatpakref", ".flatpakrepo", ".snap", ".so", ".dll", ".ko", ".elf", ".out", ".command", ".app"};

const char* const kRefusedTypes[] = {
    "application/x-executable",     "application/x-pie-executable",  "application/x-sharedlib",
    "application/x-object",         "application/x-core",            "application/x-mach-binary",
    "application/x-shellscript",    "text/x-shellscript",            "application/x-csh",
    "application/x-desktop",        "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-msi",            "application/x-ms-shortcut",     "application/vnd.microsoft.portable-executable",
    "application/x-bat",            "application/x-java-archive",    "application/x-java-jnlp-file",
    "application/x-perl",           "text/x-perl",                   "text/x-python",
    "text/x-python3",               "application/x-ruby",            "application/x-php",
    "text/x-tcl",                   "application/x-appimage",        "application/vnd.appimage",
    "application/vnd.debian.binary-package", "application/x-rpm",    "application/x-redhat-package-manager",
    "application/vnd.android.package-archive", "application/vnd.flatpak", "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo", "application/vnd.snap",          "application/x-executable-script"};

} // namespace

bool mayOpenWithDefaultApplication(const std::string& fileName, const std::vector<std::string>& contentTypes)
{
    const std::string ext = Suffix(fileName);
    for (const char* refused : kRefusedExtensions)
        if (ext == refused)
            return false;
    for (const std::string& type : contentTypes)
        if (std::find(std::begin(kRefusedTypes), std::end(kRefusedTypes), type) != std::end(kRefusedTypes))
            return false;
    return true;
}
