#include "platform/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <future>

namespace platform {

void DispatchQueue::sync(Block block)
{
    if (isCurrentThread()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        block();
        done.set_value();
    });
    finished.wait();
}

namespace {
std::atomic<DispatchQueue*> g_main{nullptr};
ManualQueue& standInMain()
{
    static ManualQueue q;
    return q;
}
} // namespace

DispatchQueue& mainQueue()
{
    DispatchQueue* q = g_main.load();
    return q ? *q : standInMain();
}

void setMainQueue(DispatchQueue* queue) { g_main.store(queue); }

DispatchQueue& globalQueue()
{
    static ThreadPoolQueue q(std::max(2u, std::thread::hardware_concurrency()));
    return q;
}

ManualQueue::ManualQueue() : m_owner(std::this_thread::get_id()) {}

void ManualQueue::async(Block block)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_blocks.push_back(std::move(block));
}

bool ManualQueue::isCurrentThread() const { return std::this_thread::get_id() == m_owner; }

size_t ManualQueue::runPending()
{
    size_t count = 0;
    for (;;) {
        Block b;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_blocks.empty())
                return count;
            b = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        b();
        ++count;
    }
}

size_t ManualQueue::pending() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_blocks.size();
}

namespace {
thread_local const ThreadPoolQueue* t_pool = nullptr;
}

ThreadPoolQueue::ThreadPoolQueue(unsigned threads)
{
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        m_threads.emplace_back([this] { run(); });
}

ThreadPoolQueue::~ThreadPoolQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void ThreadPoolQueue::async(Block block)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_blocks.push_back(std::move(block));
    }
    m_wake.notify_one();
}

bool ThreadPoolQueue::isCurrentThread() const { return t_pool == this; }

void ThreadPoolQueue::run()
{
    t_pool = this;
    for (;;) {
        Block b;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_blocks.empty(); });
            if (m_blocks.empty())
                return;
            b = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        b();
    }
}

} // namespace platform
