#pragma once
// Inside of PulseBackend, shared with its streams (which keep it alive).

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <mutex>

#include "platform/audio/EventThread.h"
#include "platform/audio/PulseBackend.h"
#include "platform/audio/ServerConnection.h"

namespace audio {

struct PulseBackend::Core : std::enable_shared_from_this<PulseBackend::Core> {
    explicit Core(std::shared_ptr<ServerConnection> connection);
    ~Core();

    // With the loop locked: a ready context, connecting when needed.
    bool EnsureContext() { return server->Ensure(ServerConnection::Retry::Now); }
    bool ContextReady() const { return server->Ready(); }
    // With the loop locked: a new stream of that sample format on the context, or null.
    pa_stream* NewStream(const char* name, const StreamSpec& spec);
    // With the loop locked: waits until the stream is ready or has failed.
    bool WaitReady(pa_stream* stream);

    // Hands `call` to the event thread, which calls it with the listener.
    void Post(std::function<void(IAudioListener&)> call);
    void SetListener(IAudioListener* listener);

    std::shared_ptr<ServerConnection> server;
    pa_threaded_mainloop* loop = nullptr;  // the connection's

private:
    std::mutex m_listenerMutex;  // held while the listener is called
    IAudioListener* m_listener = nullptr;
    EventThread m_events;
};

}  // namespace audio
