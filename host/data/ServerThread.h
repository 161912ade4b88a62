#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace host {

// The thread on which one application-server object lives: it is created,
// called and destroyed there only, so the object's database connection
// (Qt SQL connections belong to the thread that made them) never sees two
// threads. Jobs run one at a time, in the order they were given.
class ServerThread
{
public:
    enum class Wait
    {
        // The caller's thread does nothing else until the job is done.
        Blocking,
        // The caller, when it is the application's GUI thread, handles its
        // events meanwhile (repaints, clicks), as the message pump would;
        // any other caller blocks.
        HandlingEvents,
    };

    ServerThread();
    // Runs the jobs already given, then joins the thread.
    ~ServerThread();
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Runs `job` on the thread and returns when it is done; what the job
    // throws is thrown here. Called from inside a job it runs the job at
    // once, on the thread itself.
    void Run(const std::function<void()> &job, Wait wait);

private:
    struct Job;
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace host
