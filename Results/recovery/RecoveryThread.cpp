#include "Results/recovery/RecoveryThread.h"

RecoveryThread::~RecoveryThread()
{
    stopAndWait(std::chrono::seconds(3));
}

bool RecoveryThread::start(std::shared_ptr<RecoveryJob> job, Finished finished)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_state) {
        std::lock_guard<std::mutex> l(m_state->lock);
        if (!m_state->done)
            return false;
    }
    if (m_thread.joinable())
        m_thread.join();
    auto state = std::make_shared<State>();
    state->done = false;
    state->finished = std::move(finished);
    m_state = state;
    m_job = job;
    m_thread = std::thread([state, job] {
        const RecoveryReport report = job->run();
        Finished finished;
        {
            std::lock_guard<std::mutex> l(state->lock);
            finished = std::move(state->finished);
        }
        if (finished)
            finished(report);
        std::lock_guard<std::mutex> l(state->lock);
        state->done = true;
        state->ended.notify_all();
    });
    return true;
}

bool RecoveryThread::running() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_state)
        return false;
    std::lock_guard<std::mutex> l(m_state->lock);
    return !m_state->done;
}

void RecoveryThread::stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_job)
        m_job->requestStop();
}

std::shared_ptr<RecoveryJob> RecoveryThread::job() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_job;
}

bool RecoveryThread::stopAndWait(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_thread.joinable())
        return true;
    if (m_job)
        m_job->requestStop();
    bool ended;
    {
        std::unique_lock<std::mutex> l(m_state->lock);
        m_state->finished = nullptr;
        ended = m_state->ended.wait_for(l, timeout, [&] { return m_state->done; });
    }
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
    return ended;
}
