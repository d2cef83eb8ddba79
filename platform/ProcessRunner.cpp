#include "platform/ProcessRunner.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {
std::vector<char*> cArgs(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const auto& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}
} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv)
{
    ProcessResult r;
    if (argv.empty())
        return r;
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    auto args = cArgs(argv);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        return r;
    }
    r.started = true;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        r.output.append(buf, static_cast<size_t>(n));
    }
    ::close(pipefd[0]);
    r.exitCode = waitFor(pid);
    return r;
}

bool startDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    // A double fork would orphan the child to init; a plain spawn is enough for the interface,
    // whose process reaps nothing and exits soon after (the relaunch case).
    auto args = cArgs(argv);
    pid_t pid = 0;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    int rc = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

std::string processName(pid_t pid)
{
    // The name stands between the first "(" and the last ")" of the first line; it may hold
    // blanks and parentheses itself.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return {};
    return line.substr(open + 1, close - open - 1);
}

LaunchResult runUntilReplaced(const std::vector<std::string>& argv, std::chrono::milliseconds poll)
{
    LaunchResult r;
    if (argv.empty())
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    auto args = cArgs(argv);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return r;
    r.started = true;
    r.pid = pid;
    // The kernel names a process after the file it runs, cut to 15 bytes; read back at once it
    // might already be the launched program's.
    std::string launcher = argv[0].substr(argv[0].rfind('/') + 1).substr(0, 15);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
            return r;
        }
        if (done < 0 && errno != EINTR)
            return r;
        const std::string now = processName(pid);
        if (!launcher.empty() && !now.empty() && now != launcher) {
            r.replaced = true;
            return r;
        }
        std::this_thread::sleep_for(poll);
    }
}

} // namespace platform
