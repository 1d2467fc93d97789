#pragma once
// Inside of PulseBackend, shared with its streams (which keep it alive).

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/EventThread.h"
#include "platform/audio/PulseBackend.h"

namespace audio {

inline constexpr std::chrono::milliseconds PULSE_CONNECT_TIMEOUT{2000};
inline constexpr std::chrono::milliseconds PULSE_STREAM_TIMEOUT{2000};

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

struct PulseBackend::Core : std::enable_shared_from_this<PulseBackend::Core> {
    explicit Core(std::string server);
    ~Core();

    // With the loop locked: waits until `done` holds or the time is up.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // With the loop locked: a ready context, connecting when needed.
    bool EnsureContext();
    bool ContextReady() const;
    void DropContext();
    // With the loop locked: a new stream of that sample format on the context, or null.
    pa_stream* NewStream(const char* name, const StreamSpec& spec);
    // With the loop locked: waits until the stream is ready or has failed.
    bool WaitReady(pa_stream* stream);

    // Hands `call` to the event thread, which calls it with the listener.
    void Post(std::function<void(IAudioListener&)> call);
    void SetListener(IAudioListener* listener);

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::string server;

private:
    std::mutex m_listenerMutex;  // held while the listener is called
    IAudioListener* m_listener = nullptr;
    EventThread m_events;
};

}  // namespace audio
