#include "Wizard/core/RestartWithRights.h"

#include <climits>
#include <unistd.h>

std::string ownExecutablePath()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::vector<std::string> restartArguments(const std::string& executable)
{
    if (executable.empty() || executable[0] != '/')
        return {};
    return {"pkexec", executable};
}

bool restartEndsProgram(const platform::LaunchResult& result)
{
    return result.started && (result.replaced || (result.exitCode != 126 && result.exitCode != 127));
}
