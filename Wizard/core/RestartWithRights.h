// The restart offered when the program cannot read a disk: a plain restart gains no rights
// here, so the program starts itself again through pkexec, which asks for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ProcessRunner.h"

// The program's own path, from /proc/self/exe; empty when it cannot be read.
std::string ownExecutablePath();

// The argument vector of the restart, the given arguments handed to the new instance; empty (no
// restart) without a path.
std::vector<std::string> restartArguments(const std::string& executable,
                                          const std::vector<std::string>& programArguments = {});

// Whether the old instance ends after the attempt: once pkexec has put the new instance in its
// place, or when it ended otherwise than by a dismissed prompt (126) or a refusal or failure of
// its own (127); not when it did not start.
bool restartEndsProgram(const platform::LaunchResult& result);

// Whether the user dismissed the prompt: nothing went wrong, nothing is to be said.
bool restartDismissed(const platform::LaunchResult& result);

// The offer's texts, fixed in the program rather than taken from the language files: Chinese
// for language 1, English for every other.
struct RestartOfferTexts {
    std::string informative;
    std::string restart;
    std::string cancel;
};
RestartOfferTexts restartOfferTexts(int64_t language);

// Runs the restart on a thread of its own, as pkexec waits for the user's answer, and hands
// the outcome to the main queue.
void restartWithRights(std::vector<std::string> argv, std::function<void(const platform::LaunchResult&)> done);
