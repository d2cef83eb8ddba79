#include "file_support/common/SweepWorkers.h"

SweepWorkers::SweepWorkers(unsigned threads, MakeContext make)
    : m_threads(threads > 0 ? threads : 1),
      m_make(std::move(make)),
      m_pool(m_threads > 1 ? std::make_unique<platform::ThreadPoolQueue>(m_threads) : nullptr)
{
}

SweepWorkers::~SweepWorkers()
{
    m_pool.reset(); // runs what is queued, then joins
}

std::unique_ptr<SweepWorkers::Context> SweepWorkers::acquire()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_free.empty()) {
            std::unique_ptr<Context> c = std::move(m_free.back());
            m_free.pop_back();
            return c;
        }
    }
    return m_make();
}

void SweepWorkers::release(std::unique_ptr<Context> context)
{
    if (!context)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_free.push_back(std::move(context));
}
