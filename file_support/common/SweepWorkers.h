// The helpers of a deep scan's sweep: a few threads that read and search stretches of a window
// and analyse its waiting hits, each task with handlers and a reader of its own, while the scan
// thread hands out the work and reports the results in offset order. With one thread every task
// runs on the thread that asks for it.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "file_support/common/CFileSupport.h"
#include "platform/Dispatch.h"

class SweepWorkers {
public:
    // What one task works with; a context serves one task at a time.
    struct Context {
        // Handlers of its own, by the driver's index: header tests, header sizes and the analyses
        // of waiting hits run on them (hits analysed at once are analysed on the scan thread).
        std::vector<std::unique_ptr<CFileSupport>> handlers;
        // An on-demand reader, made by the first task that analyses a hit.
        std::unique_ptr<CDiskMappingPointer> analysis;
    };
    using MakeContext = std::function<std::unique_ptr<Context>()>;

    SweepWorkers(unsigned threads, MakeContext make);
    ~SweepWorkers();
    SweepWorkers(const SweepWorkers&) = delete;
    SweepWorkers& operator=(const SweepWorkers&) = delete;

    // Tasks the scan thread keeps handed out ahead of the one it waits for.
    size_t ahead() const { return m_pool ? 2 * size_t(m_threads) : 1; }

    // Runs task(context) on a helper thread (or at once with one thread); the future carries its
    // answer or its exception.
    template <class R>
    std::future<R> run(std::function<R(Context&)> task)
    {
        auto job = std::make_shared<std::packaged_task<R()>>([this, task = std::move(task)] {
            std::unique_ptr<Context> context = acquire();
            struct GiveBack {
                SweepWorkers& w;
                std::unique_ptr<Context>& c;
                ~GiveBack() { w.release(std::move(c)); }
            } giveBack{*this, context};
            return task(*context);
        });
        std::future<R> done = job->get_future();
        if (m_pool)
            m_pool->async([job] { (*job)(); });
        else
            (*job)();
        return done;
    }

private:
    std::unique_ptr<Context> acquire();
    void release(std::unique_ptr<Context> context);

    unsigned m_threads;
    MakeContext m_make;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Context>> m_free;
    std::unique_ptr<platform::ThreadPoolQueue> m_pool; // last: its threads end before the contexts go
};
