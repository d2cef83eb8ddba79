// Child processes of the benchmarks: a program run with its output kept and its errors thrown
// away, and scan_image, which lies beside the benchmark programs.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace benchprocess {

// Runs a program with its errors thrown away; answers its run time, its standard output and its
// peak memory (KiB). The resource usage of a started process also counts the pages of the process
// that started it, so a program that says its own peak on a "peak_rss_kb=" field (scan_image
// does) is taken at its word.
struct Run {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
    std::string output;
};
inline Run run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run r;
    char outPath[] = "/tmp/velmor-bench-output-XXXXXX";
    const int out = ::mkstemp(outPath);
    if (out < 0)
        return r;
    ::unlink(outPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage ru {};
    if (spawned == 0 && ::wait4(pid, &status, 0, &ru) == pid) {
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        r.peakKiB = ru.ru_maxrss;
        char buf[65536];
        for (ssize_t n; (n = ::pread(out, buf, sizeof buf, static_cast<off_t>(r.output.size()))) > 0;)
            r.output.append(buf, static_cast<size_t>(n));
        const size_t own = r.output.find("peak_rss_kb=");
        if (own != std::string::npos)
            r.peakKiB = std::atol(r.output.c_str() + own + 12);
    }
    ::close(out);
    return r;
}

// scan_image lies beside this program.
inline std::string scanImageProgram()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "scan_image";
    std::string dir(self, static_cast<size_t>(n));
    return dir.substr(0, dir.rfind('/') + 1) + "scan_image";
}

} // namespace benchprocess
