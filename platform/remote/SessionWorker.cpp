/*
 * Call wraps a task in a packaged_task, queues it under the mutex and blocks on its future, while
 * Loop takes tasks off the front and runs them outside the lock.
 */
#include "platform/remote/SessionWorker.h"

namespace remote {

SessionWorker::SessionWorker() : m_thread([this] { Loop(); }) {}

SessionWorker::~SessionWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SessionWorker::Call(std::function<void()> task)
{
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> done = packaged.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(packaged));
    }
    m_wake.notify_one();
    // Called from a task already on the worker, this would wait for itself forever.
    done.get();
}

void SessionWorker::Loop()
{
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            // Stopping takes effect once the queue is empty, so tasks queued before destruction
            // still run.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace remote
