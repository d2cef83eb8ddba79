// The restart offered when a deep scan could not open the device: a plain restart gains no
// rights here, so the program starts itself again through pkexec, which asks for them.
#pragma once

#include <string>
#include <vector>

#include "platform/ProcessRunner.h"

// The program's own path, from /proc/self/exe; empty when it cannot be read.
std::string ownExecutablePath();

// The argument vector of the restart; empty (no restart) without a path.
std::vector<std::string> restartArguments(const std::string& executable);

// Whether the old instance ends after the attempt: once pkexec has put the new instance in its
// place, or when it ended otherwise than by a dismissed prompt (126) or a refusal or failure of
// its own (127); not when it did not start.
bool restartEndsProgram(const platform::LaunchResult& result);
