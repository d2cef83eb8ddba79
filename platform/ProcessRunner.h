// Child processes, always from an argument vector: no shell ever parses a command line.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started = false;
    int exitCode = -1; // exit status, or 128 + signal number
    std::string output; // standard output
};

// Runs argv[0] (searched on PATH when it has no "/") with the given arguments and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv);

// Starts a process and does not wait; true when it started.
bool startDetached(const std::vector<std::string>& argv);

struct LaunchResult {
    bool started = false;
    bool replaced = false; // the process runs another program than the one started
    int exitCode = -1;     // when it ended first: its status, or 128 + signal number
    pid_t pid = -1;
};

// Starts argv (standard input from /dev/null) and waits, looking every poll, until the process
// either ends or has put another program in its place, as a launcher such as pkexec does once
// it may run the program it was given; the process then runs on, not waited for.
LaunchResult runUntilReplaced(const std::vector<std::string>& argv, std::chrono::milliseconds poll);

// The short name the kernel gives a process (its program's file name, at most 15 bytes), read
// from /proc; "" when it cannot be read.
std::string processName(pid_t pid);

} // namespace platform
