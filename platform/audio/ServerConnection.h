#pragma once
// The program's one connection to the sound server, shared by the MCI
// engine's streams and the mixer device: a threaded main loop, one context
// on it (made on first use, made again on a later use after the server went
// away), bounded waits on the monotonic clock, the client's properties, and
// the input Pelorand records from.
//
// Callbacks run on the loop's thread with its lock held; other threads take
// the lock (LoopLock) before they touch the context or anything the
// callbacks change. Nothing of ours ever keeps a piece of a stream's data
// between callbacks: while one is held, the client library cannot finish
// tearing down a lost connection, and whoever waits for the lock would wait
// for good.

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace audio {

// The longest any call waits for the server.
inline constexpr std::chrono::milliseconds SERVER_TIMEOUT{2000};
// While no server answers, background users (meters, volume reads) look
// for one again at most this often.
inline constexpr std::chrono::milliseconds SERVER_RETRY_INTERVAL{1000};

// Holds the main loop's lock for its lifetime.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

// The input Pelorand records from: a source and, for a source with several,
// one of its ports. An empty source stands for the server's default input.
struct CaptureInput {
    std::string source;
    std::string port;
};

class ServerConnection {
public:
    // The connection the program's sound layers share, made on first use
    // (PULSE_SERVER or the user's own server).
    static std::shared_ptr<ServerConnection> Shared();

    // `server`: the server's address; empty for the usual one.
    explicit ServerConnection(std::string server = {});
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Null when no loop could be started (then nothing connects).
    pa_threaded_mainloop* Loop() const { return m_loop; }
    pa_mainloop_api* Api() const { return m_api; }

    // ---- the rest with the lock held ----

    enum class Retry {
        Now,    // a user's command: try at once
        Paced,  // a background read: at most once per SERVER_RETRY_INTERVAL
    };
    // A ready context, connecting when there is none (bounded in time,
    // never spawning a server).
    bool Ensure(Retry retry);
    bool Ready() const;
    // The ready context, or null.
    pa_context* Context() const { return Ready() ? m_context : nullptr; }
    // Changes with every new ready context: what was made on an older one
    // (streams, cached server state) belongs to a lost connection.
    std::uint64_t Generation() const { return m_generation; }

    // Waits until done() holds, the time is up or the connection is lost;
    // callbacks that change what done() looks at must call Signal().
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = SERVER_TIMEOUT);
    // Waits for the operations (null ones count as failed), cancels those
    // still running at the end and releases them all. True when all ended.
    bool WaitForOperations(std::vector<pa_operation*> operations,
                           std::chrono::milliseconds timeout = SERVER_TIMEOUT);
    void Signal() { pa_threaded_mainloop_signal(m_loop, 0); }

    // Sink, source and server events of every context, in order; a handler
    // must not add or remove handlers. Returns the id to remove it by.
    using EventHandler = std::function<void(pa_subscription_event_type_t type, std::uint32_t index)>;
    int AddEventHandler(EventHandler handler);
    void RemoveEventHandler(int id);

    // Pelorand's own choice of input; the server's defaults stay untouched.
    void SetCaptureInput(CaptureInput input) { m_captureInput = std::move(input); }
    const CaptureInput& GetCaptureInput() const { return m_captureInput; }

    // Properties every stream of ours carries (a proplist to free).
    static pa_proplist* StreamProperties(const char* mediaName);
    // Disconnects and releases a stream of ours, its callbacks cleared. One
    // still being made is disconnected once the server has made it: until
    // then the client library cannot disconnect it, and it would stay open
    // on the server for as long as the connection lives.
    static void CloseStream(pa_stream* stream);

private:
    static void OnContextState(pa_context* context, void* userdata);
    static void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                        void* userdata);
    bool Connect();
    void Subscribe();
    void DropContext();

    std::string m_server;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_context = nullptr;
    std::uint64_t m_generation = 0;
    bool m_connecting = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastFailure;
    std::vector<std::pair<int, EventHandler>> m_handlers;
    int m_nextHandler = 1;
    CaptureInput m_captureInput;
};

}  // namespace audio
