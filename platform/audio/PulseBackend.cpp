/*
 * Puts the backend interface on top of a PulseAudio server connection. The state sits in Core,
 * held by shared pointer, so queued events can keep it alive after the PulseBackend is gone. Calls
 * that need the server first check that a loop exists, then leave probing, playback and capture to
 * the stream functions. Events go the other way: Core::Post queues them for the event thread,
 * which calls the listener.
 */
#include "platform/audio/PulseBackend.h"

#include "platform/audio/PulseCore.h"
#include "platform/audio/PulseStreams.h"

namespace audio {

PulseBackend::Core::Core(std::shared_ptr<ServerConnection> connection)
    : server(std::move(connection)), loop(server->Loop())
{
}

PulseBackend::Core::~Core()
{
    // A posted task holds a share of the core, so the last share may be dropped on the event
    // thread itself; Stop then detaches that thread, as it cannot join itself.
    m_events.Stop();
}

pa_stream* PulseBackend::Core::NewStream(const char* name, const StreamSpec& spec)
{
    // Also holds the channels to 32 at most, so the cast to 8 bits below loses nothing.
    if (!IsValidSpec(spec)) return nullptr;
    const pa_sample_spec ss{PA_SAMPLE_S16LE, spec.rate, static_cast<std::uint8_t>(spec.channels)};
    pa_channel_map map;
    if (!pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) return nullptr;
    pa_context* context = server->Context();
    if (!context) return nullptr;
    pa_proplist* props = ServerConnection::StreamProperties(name);
    pa_stream* stream = pa_stream_new_with_proplist(context, name, &ss, &map, props);
    pa_proplist_free(props);
    return stream;
}

bool PulseBackend::Core::WaitReady(pa_stream* stream)
{
    // The wait also ends when the stream fails or the time is up, so the state is read once more
    // for the result.
    server->WaitUntil([&] {
        const auto state = pa_stream_get_state(stream);
        return state != PA_STREAM_UNCONNECTED && state != PA_STREAM_CREATING;
    });
    return pa_stream_get_state(stream) == PA_STREAM_READY;
}

void PulseBackend::Core::Post(std::function<void(IAudioListener&)> call)
{
    // The listener is looked up when the task runs, so one cleared meanwhile is not called. The
    // mutex stays held during the call: SetListener from another thread returns only after a
    // running call has ended.
    m_events.Post([self = shared_from_this(), call = std::move(call)] {
        std::lock_guard lock(self->m_listenerMutex);
        if (self->m_listener) call(*self->m_listener);
    });
}

void PulseBackend::Core::SetListener(IAudioListener* listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_listener = listener;
}

PulseBackend::PulseBackend() : m_core(std::make_shared<Core>(ServerConnection::Shared())) {}

PulseBackend::PulseBackend(std::string server)
    : m_core(std::make_shared<Core>(std::make_shared<ServerConnection>(std::move(server))))
{
}

PulseBackend::~PulseBackend() = default;

void PulseBackend::SetListener(IAudioListener* listener)
{
    m_core->SetListener(listener);
}

AudioStatus PulseBackend::Connect()
{
    if (!m_core->loop) return AudioStatus::NoServer;
    LoopLock lock(m_core->loop);
    return m_core->EnsureContext() ? AudioStatus::Ok : AudioStatus::NoServer;
}

bool PulseBackend::CanPlay(const StreamSpec& spec)
{
    return m_core->loop && ProbeStream(m_core, spec, StreamDirection::Playback);
}

bool PulseBackend::CanRecord(const StreamSpec& spec)
{
    return m_core->loop && ProbeStream(m_core, spec, StreamDirection::Capture);
}

std::unique_ptr<IPlaybackStream> PulseBackend::Play(
    const StreamSpec& spec, std::shared_ptr<const IFrameSource> source, StreamToken token,
    AudioStatus& status)
{
    if (!m_core->loop) {
        status = AudioStatus::NoServer;
        return nullptr;
    }
    return StartPlayback(m_core, spec, std::move(source), token, status);
}

std::unique_ptr<ICaptureStream> PulseBackend::Capture(const StreamSpec& spec, StreamToken token,
                                                      AudioStatus& status)
{
    if (!m_core->loop) {
        status = AudioStatus::NoServer;
        return nullptr;
    }
    return StartCapture(m_core, spec, token, status);
}

}  // namespace audio
