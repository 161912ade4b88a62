#include "host/data/ServerThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <optional>

namespace host {

// One job and its outcome. It belongs to the caller's wait as much as to
// the queue, so it is shared: a caller may find its connection gone when
// its event handling returns.
struct ServerThread::Job
{
    std::function<void()> Work;
    std::exception_ptr Error;
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    QEventLoop *Loop = nullptr; // the caller's, while it handles events
};

ServerThread::ServerThread() : m_thread([this] { Loop(); }) {}

ServerThread::~ServerThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ServerThread::Loop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            job->Work();
        } catch (...) {
            job->Error = std::current_exception();
        }
        {
            std::lock_guard lock(job->Mutex);
            job->Finished = true;
            // Posted while the caller cannot leave its wait: the loop still
            // exists. A loop that ends first drops the posted call with it.
            if (job->Loop)
                QMetaObject::invokeMethod(job->Loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        job->Done.notify_all();
    }
}

void ServerThread::Run(const std::function<void()> &work, Wait wait)
{
    if (std::this_thread::get_id() == m_thread.get_id()) {
        work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->Work = work;

    const QCoreApplication *application = QCoreApplication::instance();
    const bool handleEvents = wait == Wait::HandlingEvents && application &&
                              QThread::currentThread() == application->thread();
    std::optional<QEventLoop> loop;
    if (handleEvents) {
        loop.emplace();
        job->Loop = &*loop;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(job);
    }
    m_wake.notify_one();

    if (loop)
        loop->exec();
    {
        // The event loop also ends when the application quits; the job is
        // still waited for.
        std::unique_lock lock(job->Mutex);
        job->Done.wait(lock, [&] { return job->Finished; });
        job->Loop = nullptr;
    }
    if (job->Error)
        std::rethrow_exception(job->Error);
}

} // namespace host
