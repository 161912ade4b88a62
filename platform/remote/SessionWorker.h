#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace remote {

// One thread that runs the tasks given to it, one at a time, in order:
// everything a session does runs here, so that the session's database
// connection only ever sees the thread that opened it.
class SessionWorker
{
public:
    SessionWorker();
    // Runs the tasks still queued, then ends the thread.
    ~SessionWorker();
    SessionWorker(const SessionWorker &) = delete;
    SessionWorker &operator=(const SessionWorker &) = delete;

    // Runs `task` on the worker and waits for it; its exception reaches the
    // caller.
    void Call(std::function<void()> task);

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace remote
