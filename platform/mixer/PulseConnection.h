#pragma once
// A threaded main loop with one context on the sound server, and bounded
// waits for it. Callbacks run on the loop's thread with its lock held; other
// threads take the lock (LoopLock) before they touch the context or anything
// the callbacks change.

#include <pulse/pulseaudio.h>

#include <functional>
#include <vector>

class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

class PulseConnection {
public:
    PulseConnection() = default;
    // Stops the loop and releases the context; Disconnect first.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects (PULSE_SERVER or the user's server, never spawning one) and
    // starts the loop; false when no server is ready within `timeout`.
    bool Connect(const char* clientName, pa_usec_t timeout);

    pa_threaded_mainloop* Loop() const { return m_loop; }
    pa_mainloop_api* Api() const { return m_api; }
    pa_context* Context() const { return m_context; }

    // The rest with the lock held.
    bool Ready() const;
    // Waits until done() holds or the time is up; callbacks that change what
    // done() looks at must call Signal().
    bool WaitUntil(const std::function<bool()>& done, pa_usec_t timeout);
    // Waits for the operations (null ones count as failed), cancels those
    // still running at the end and releases them all. True when all ended.
    bool WaitForOperations(std::vector<pa_operation*> operations, pa_usec_t timeout);
    void Signal() { pa_threaded_mainloop_signal(m_loop, 0); }
    // No callback of the context follows.
    void Disconnect();

private:
    pa_threaded_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_context = nullptr;
    bool m_started = false;
};
