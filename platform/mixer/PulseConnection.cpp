/*
 * Runs a PulseAudio context on its own loop thread and lets other threads wait for it with a time
 * limit. Connect builds loop and context, starts the thread and waits for the context to become
 * ready. The waits sleep on the loop's condition, and the small callbacks here wake them when the
 * context, an operation or the deadline changes. The destructor takes things down in the reverse
 * order.
 */
#include "platform/mixer/PulseConnection.h"

#include <algorithm>

namespace {

struct Deadline {
    pa_threaded_mainloop* loop;
    bool expired = false;
};

void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto& deadline = *static_cast<Deadline*>(userdata);
    deadline.expired = true;
    pa_threaded_mainloop_signal(deadline.loop, 0);
}

void OnChange(pa_context*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

void OnOperationState(pa_operation*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

// Call it once per object. A failed step just returns false and leaves what was built to the
// destructor, which copes with a loop that never started.
bool PulseConnection::Connect(const char* clientName, pa_usec_t timeout)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return false;
    m_api = pa_threaded_mainloop_get_api(m_loop);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, clientName);
    m_context = pa_context_new_with_proplist(m_api, clientName, properties);
    pa_proplist_free(properties);
    if (!m_context) return false;
    pa_context_set_state_callback(m_context, &OnChange, m_loop);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(m_loop) < 0) return false;
    m_started = true;

    LoopLock lock(m_loop);
    // A context that fails or terminates ends the wait early, so a refused connection does not use
    // up the whole timeout.
    WaitUntil([this] { return Ready() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)); }, timeout);
    return Ready();
}

PulseConnection::~PulseConnection()
{
    if (m_loop && m_started) {
        {
            LoopLock lock(m_loop);
            Disconnect();
        }
        // Stopping waits for the loop thread to end, and that thread needs the lock, so the lock
        // must be released before this.
        pa_threaded_mainloop_stop(m_loop);
    }
    if (m_context) pa_context_unref(m_context);
    if (m_loop) pa_threaded_mainloop_free(m_loop);
}

bool PulseConnection::Ready() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseConnection::WaitUntil(const std::function<bool()>& done, pa_usec_t timeout)
{
    if (done()) return true;
    Deadline deadline{m_loop};
    // The event points at `deadline` on this stack frame, so it must be freed before returning.
    pa_time_event* event = pa_context_rttime_new(m_context, pa_rtclock_now() + timeout, &OnDeadline, &deadline);
    if (!event) return false;
    while (!done() && !deadline.expired) pa_threaded_mainloop_wait(m_loop);
    m_api->time_free(event);
    return done();
}

bool PulseConnection::WaitForOperations(std::vector<pa_operation*> operations, pa_usec_t timeout)
{
    // Null operations are noted before they are erased: with one null and one finished operation
    // the wait ends normally, yet the result is false.
    bool complete = std::none_of(operations.begin(), operations.end(), [](pa_operation* op) { return !op; });
    std::erase(operations, nullptr);
    for (pa_operation* operation : operations) pa_operation_set_state_callback(operation, &OnOperationState, m_loop);
    complete = WaitUntil([&] {
                   return std::none_of(operations.begin(), operations.end(), [](pa_operation* op) {
                       return pa_operation_get_state(op) == PA_OPERATION_RUNNING;
                   });
               }, timeout) && complete;
    for (pa_operation* operation : operations) {
        // A cancelled operation also counts as failed, for instance when the context was lost
        // during the wait.
        if (pa_operation_get_state(operation) != PA_OPERATION_DONE) complete = false;
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
        pa_operation_set_state_callback(operation, nullptr, nullptr);
        pa_operation_unref(operation);
    }
    return complete;
}

void PulseConnection::Disconnect()
{
    if (!m_context) return;
    // Callbacks come off first, so the state change caused by disconnecting reaches nobody.
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    if (pa_context_get_state(m_context) != PA_CONTEXT_UNCONNECTED) pa_context_disconnect(m_context);
}
