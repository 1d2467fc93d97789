#pragma once
// One thread that runs posted tasks in order; it sleeps while there are none.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace audio {

class EventThread {
public:
    EventThread();
    ~EventThread();
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    // Never blocks on a running task; tasks posted after Stop() are dropped.
    void Post(std::function<void()> task);
    // Drops what is queued, waits for the running task and ends the thread.
    // Called from a task itself, it lets the thread end on its own instead.
    void Stop();

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stopping = false;
    };
    static void Run(std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

}  // namespace audio
