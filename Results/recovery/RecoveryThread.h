// The one recovery thread: runs a RecoveryJob and hands its report to a finish callback. At quit
// the running job is told to stop at its next file and the thread gets a bounded wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Results/recovery/RecoveryJob.h"

class RecoveryThread {
public:
    // Called on the recovery thread once the job has ended.
    using Finished = std::function<void(const RecoveryReport&)>;

    RecoveryThread() = default;
    ~RecoveryThread();
    RecoveryThread(const RecoveryThread&) = delete;
    RecoveryThread& operator=(const RecoveryThread&) = delete;

    // false, and nothing started, while a job still runs.
    bool start(std::shared_ptr<RecoveryJob> job, Finished finished);
    bool running() const;
    void stop();
    std::shared_ptr<RecoveryJob> job() const;

    // Stops the job at its next file and waits at most timeout for the thread; the finish
    // callback is dropped. A thread still writing its current file after that is detached
    // (it owns what it uses). True when the thread ended within the wait.
    bool stopAndWait(std::chrono::milliseconds timeout);

private:
    struct State {
        std::mutex lock;
        std::condition_variable ended;
        bool done = true;
        Finished finished;
    };
    mutable std::mutex m_lock;
    std::shared_ptr<State> m_state;
    std::shared_ptr<RecoveryJob> m_job;
    std::thread m_thread;
};
