#include "Wizard/core/RestartWithRights.h"

#include <chrono>
#include <climits>
#include <thread>
#include <unistd.h>

#include "platform/Dispatch.h"

std::string ownExecutablePath()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::vector<std::string> restartArguments(const std::string& executable,
                                          const std::vector<std::string>& programArguments)
{
    if (executable.empty() || executable[0] != '/')
        return {};
    std::vector<std::string> argv{"pkexec", executable};
    argv.insert(argv.end(), programArguments.begin(), programArguments.end());
    return argv;
}

bool restartEndsProgram(const platform::LaunchResult& result)
{
    return result.started && (result.replaced || (result.exitCode != 126 && result.exitCode != 127));
}

bool restartDismissed(const platform::LaunchResult& result)
{
    return result.started && !result.replaced && result.exitCode == 126;
}

RestartOfferTexts restartOfferTexts(int64_t language)
{
    if (language == 1)
        return {"检测到您运行App无法读取磁盘权限，是否重启获取权限？", "重启", "取消"};
    return {"No permissions were detected to read the disk, would you like to restart the App?", "Restart",
            "Cancel"};
}

void restartWithRights(std::vector<std::string> argv, std::function<void(const platform::LaunchResult&)> done)
{
    std::thread([argv = std::move(argv), done = std::move(done)] {
        const platform::LaunchResult r = platform::runUntilReplaced(argv, std::chrono::milliseconds(100));
        platform::mainQueue().async([r, done] { done(r); });
    }).detach();
}
