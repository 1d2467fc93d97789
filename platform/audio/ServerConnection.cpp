/*
 * Keeps a context to the sound server on a threaded main loop and turns the client library's
 * asynchronous callbacks into bounded waits. Ensure() is the way in: it reports a ready context or
 * runs Connect(), which drops the old one, connects and waits for READY. The state, deadline and
 * operation callbacks signal the loop, whereupon WaitUntil() wakes and tests its condition again.
 * That wait gives up the loop's lock while it sleeps, so other threads can enter in the middle of
 * a call, and m_connecting exists for that case.
 */
#include "platform/audio/ServerConnection.h"

#include <algorithm>
#include <mutex>

#ifndef PELORAND_VERSION
#define PELORAND_VERSION ""
#endif

namespace audio {

namespace {

constexpr char kClientName[] = "Pelorand";
constexpr char kClientId[] = "pelorand";  // the desktop entry's name
constexpr char kClientIcon[] = "pelorand";

// Lives on the stack of WaitUntil() and is the timer's userdata, so the timer must be freed before
// that function returns.
struct Deadline {
    pa_threaded_mainloop* loop;
    bool passed = false;
};

void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* d = static_cast<Deadline*>(userdata);
    d->passed = true;
    pa_threaded_mainloop_signal(d->loop, 0);
}

void OnOperationState(pa_operation*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

// The state callback of a stream closed while it was being made.
void OnClosedStreamState(pa_stream* stream, void*)
{
    // READY is the first moment the stream can be disconnected. The reference CloseStream() left
    // behind is released in FAILED or TERMINATED, whichever comes.
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(stream);  // ends in TERMINATED
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
    default:
        break;
    }
}

pa_usec_t Microseconds(std::chrono::milliseconds ms)
{
    // pa_usec_t is unsigned, so a negative time would become an enormous one; it is clamped to 0
    // instead. 2000 ms gives 2,000,000.
    return static_cast<pa_usec_t>(std::max<std::chrono::milliseconds::rep>(ms.count(), 0)) * PA_USEC_PER_MSEC;
}

}  // namespace

std::shared_ptr<ServerConnection> ServerConnection::Shared()
{
    // The static pointer keeps a reference of its own, so the connection survives while no user
    // holds one.
    static std::mutex mutex;
    static std::shared_ptr<ServerConnection> shared;
    std::lock_guard lock(mutex);
    if (!shared) shared = std::make_shared<ServerConnection>();
    return shared;
}

ServerConnection::ServerConnection(std::string server) : m_server(std::move(server))
{
    // Only the loop's thread starts here; the server is first contacted by Ensure(). On failure
    // m_loop stays null, which Ensure() and the destructor check.
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return;
    m_api = pa_threaded_mainloop_get_api(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        m_api = nullptr;
    }
}

ServerConnection::~ServerConnection()
{
    if (!m_loop) return;
    {
        // The loop's thread still runs, so the context goes under the lock. The lock must be
        // released again before the stop, which joins a thread that needs it to finish.
        LoopLock lock(m_loop);
        DropContext();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

bool ServerConnection::Ready() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool ServerConnection::Ensure(Retry retry)
{
    if (!m_loop) return false;
    if (Ready()) return true;
    // Connect() releases the lock while it waits, so a second thread can arrive here meanwhile.
    // Connecting as well would drop the context the first one is waiting for.
    if (m_connecting) {
        // Another thread connects right now: its answer is ours.
        WaitUntil([this] { return !m_connecting; });
        return Ready();
    }
    const auto now = std::chrono::steady_clock::now();
    // With a failure noted 400 ms ago a paced call gives up untried; from 1000 ms on it connects
    // again. Retry::Now skips this test.
    if (retry == Retry::Paced && m_lastFailure && now - *m_lastFailure < SERVER_RETRY_INTERVAL) return false;
    if (Connect()) {
        m_lastFailure.reset();
        return true;
    }
    m_lastFailure = now;
    return false;
}

bool ServerConnection::Connect()
{
    // Each failing path below leaves m_context null, so a dead context is not kept.
    DropContext();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kClientName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, kClientId);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kClientIcon);
    pa_proplist_sets(props, PA_PROP_APPLICATION_VERSION, PELORAND_VERSION);
    // Telephone sound is 16 KB a second: the socket carries it for nothing,
    // while shared memory costs a segment mapped and unmapped for nearly
    // every piece the server sends on a POSIX-shm server.
    pa_proplist_sets(props, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "true");
    m_context = pa_context_new_with_proplist(m_api, kClientName, props);
    pa_proplist_free(props);
    if (!m_context) return false;
    pa_context_set_state_callback(m_context, OnContextState, this);
    pa_context_set_subscribe_callback(m_context, OnEvent, this);
    // No autospawn: a missing server is reported, not started behind the user's back.
    if (pa_context_connect(m_context, m_server.empty() ? nullptr : m_server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
        DropContext();
        return false;
    }
    m_connecting = true;
    WaitUntil([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; });
    m_connecting = false;
    // Wakes a thread waiting in Ensure(). It gets the lock only after this thread lets go, when
    // the outcome is settled.
    Signal();
    if (!Ready()) {
        DropContext();
        return false;
    }
    // Counts ready contexts only, so a failed attempt does not change it. Subscriptions belong to
    // a context, so handlers added earlier need a new one here.
    ++m_generation;
    if (!m_handlers.empty()) Subscribe();
    return true;
}

void ServerConnection::DropContext()
{
    if (!m_context) return;
    // Callbacks go first: disconnecting changes the state and would otherwise call back into an
    // object that may be in its destructor.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    if (pa_context_get_state(m_context) != PA_CONTEXT_UNCONNECTED) pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void ServerConnection::OnContextState(pa_context*, void* userdata)
{
    static_cast<ServerConnection*>(userdata)->Signal();
}

void ServerConnection::OnEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index,
                               void* userdata)
{
    // Walks the live vector; a handler that added or removed entries would invalidate the
    // iterators.
    for (const auto& [id, handler] : static_cast<ServerConnection*>(userdata)->m_handlers) handler(type, index);
}

void ServerConnection::Subscribe()
{
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                          PA_SUBSCRIPTION_MASK_SERVER);
    // The server answers in order: what is asked after this sees every change.
    if (pa_operation* o = pa_context_subscribe(m_context, mask, nullptr, nullptr)) pa_operation_unref(o);
}

int ServerConnection::AddEventHandler(EventHandler handler)
{
    // Only the first handler subscribes. Without a ready context, Connect() does it later because
    // the list is no longer empty.
    if (m_handlers.empty() && Ready()) Subscribe();
    m_handlers.emplace_back(m_nextHandler, std::move(handler));
    return m_nextHandler++;
}

void ServerConnection::RemoveEventHandler(int id)
{
    std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
}

// Must not be called on the loop's own thread, which would wait for itself. The result is done()
// tested a last time, so a condition met just as time runs out still counts.
bool ServerConnection::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto lost = [this] { return !m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)); };
    if (done() || lost()) return done();
    Deadline deadline{m_loop};
    // One timer covers the whole wait: signals meant for other waiters wake the loop below but do
    // not extend the deadline.
    pa_time_event* event =
        pa_context_rttime_new(m_context, pa_rtclock_now() + Microseconds(timeout), OnDeadline, &deadline);
    if (!event) return done();
    while (!done() && !lost() && !deadline.passed) pa_threaded_mainloop_wait(m_loop);
    m_api->time_free(event);
    return done();
}

// Takes over the caller's reference to each operation. Given one operation and one null, it still
// waits for the first and then returns false.
bool ServerConnection::WaitForOperations(std::vector<pa_operation*> operations, std::chrono::milliseconds timeout)
{
    bool complete = std::none_of(operations.begin(), operations.end(), [](pa_operation* op) { return !op; });
    std::erase(operations, nullptr);
    for (pa_operation* operation : operations) pa_operation_set_state_callback(operation, OnOperationState, m_loop);
    // The wait stands left of the && so that it takes place even when a null entry has already
    // made the result false.
    complete = WaitUntil([&] {
                   return std::none_of(operations.begin(), operations.end(), [](pa_operation* op) {
                       return pa_operation_get_state(op) == PA_OPERATION_RUNNING;
                   });
               },
                         timeout) &&
               complete;
    for (pa_operation* operation : operations) {
        if (pa_operation_get_state(operation) != PA_OPERATION_DONE) complete = false;
        // Without the cancel, a late reply could call back with userdata the caller has given up.
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
        pa_operation_set_state_callback(operation, nullptr, nullptr);
        pa_operation_unref(operation);
    }
    return complete;
}

pa_proplist* ServerConnection::StreamProperties(const char* mediaName)
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, mediaName);
    // A mono stream of a stereo input is the channels' average, as on
    // PulseAudio; PipeWire would otherwise sum them 3 dB louder and clip.
    pa_proplist_sets(props, "channelmix.normalize", "true");
    return props;
}

void ServerConnection::CloseStream(pa_stream* stream)
{
    if (!stream) return;
    // The owner may be gone after this call, so no callback may keep pointing to it.
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
        // Our reference goes when it has ended (a lost connection ends it too).
        pa_stream_set_state_callback(stream, OnClosedStreamState, nullptr);
        return;
    }
    if (pa_stream_get_state(stream) == PA_STREAM_READY) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

}  // namespace audio
