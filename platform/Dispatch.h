// Our small stand-in for the platform's dispatch queues. The engine only sees this interface: the
// main queue runs blocks on the interface thread (the Qt event loop installs it), the global
// queue on a pool of worker threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

using Block = std::function<void()>;

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(Block block) = 0;
    // Runs the block and waits for it. On the queue's own thread the block runs at once.
    virtual void sync(Block block);
    virtual bool isCurrentThread() const = 0;
};

// The queue of the interface thread. Until the application installs its own, a ManualQueue
// stands in, so engine tests can drain it themselves.
DispatchQueue& mainQueue();
void setMainQueue(DispatchQueue* queue); // nullptr restores the stand-in
DispatchQueue& globalQueue();

// Blocks wait here until runPending() is called; the thread that made it counts as its own.
class ManualQueue : public DispatchQueue {
public:
    ManualQueue();
    void async(Block block) override;
    bool isCurrentThread() const override;
    size_t runPending(); // runs every block queued so far, and those they queue; returns the count
    size_t pending() const;

private:
    mutable std::mutex m_lock;
    std::deque<Block> m_blocks;
    std::thread::id m_owner;
};

// A fixed pool of worker threads; blocks run in arrival order on whichever worker is free.
class ThreadPoolQueue : public DispatchQueue {
public:
    explicit ThreadPoolQueue(unsigned threads);
    ~ThreadPoolQueue() override;
    void async(Block block) override;
    bool isCurrentThread() const override;

private:
    void run();
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Block> m_blocks;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

} // namespace platform
