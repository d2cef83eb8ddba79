// Child processes, always from an argument vector: no shell ever parses a command line.
#pragma once

#include <string>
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

} // namespace platform
