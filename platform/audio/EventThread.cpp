/*
 * Runs posted tasks one after another on a thread of its own. Post and Stop change the queue under
 * its mutex and wake the thread, which takes one task at a time and runs it unlocked, so a task
 * may post more. Tasks still queued at Stop are discarded.
 */
#include "platform/audio/EventThread.h"

namespace audio {

EventThread::EventThread() : m_queue(std::make_shared<Queue>()), m_thread(Run, m_queue) {}

EventThread::~EventThread()
{
    Stop();
}

void EventThread::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_queue->mutex);
        if (m_queue->stopping) return;
        m_queue->tasks.push_back(std::move(task));
    }
    m_queue->wake.notify_one();
}

void EventThread::Stop()
{
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
        m_queue->tasks.clear();
    }
    m_queue->wake.notify_one();
    if (!m_thread.joinable()) return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();  // the thread holds its own share of the queue
    else
        m_thread.join();
}

void EventThread::Run(std::shared_ptr<Queue> q)
{
    std::unique_lock lock(q->mutex);
    for (;;) {
        q->wake.wait(lock, [&] { return q->stopping || !q->tasks.empty(); });
        if (q->stopping) return;
        auto task = std::move(q->tasks.front());
        q->tasks.pop_front();
        lock.unlock();
        task();
        // Destroys what the task captured before the lock is taken again, as a destructor there
        // may itself call Post and need the mutex.
        task = nullptr;
        lock.lock();
    }
}

}  // namespace audio
