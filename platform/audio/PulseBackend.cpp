#include "platform/audio/PulseBackend.h"

#include "platform/audio/PulseCore.h"
#include "platform/audio/PulseStreams.h"

namespace audio {

namespace {

constexpr char CLIENT_NAME[] = "Pelorand";

void OnContextState(pa_context*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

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

}  // namespace

PulseBackend::Core::Core(std::string serverAddress) : server(std::move(serverAddress))
{
    loop = pa_threaded_mainloop_new();
    if (loop && pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
}

PulseBackend::Core::~Core()
{
    m_events.Stop();
    if (!loop) return;
    {
        LoopLock lock(loop);
        DropContext();
    }
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

bool PulseBackend::Core::WaitFor(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout)
{
    if (done()) return true;
    Deadline deadline{loop};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC);
    pa_time_event* event = api->time_new(api, &when, OnDeadline, &deadline);
    while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop);
    if (event) api->time_free(event);
    return done();
}

bool PulseBackend::Core::ContextReady() const
{
    return context && pa_context_get_state(context) == PA_CONTEXT_READY;
}

bool PulseBackend::Core::EnsureContext()
{
    if (ContextReady()) return true;
    DropContext();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, CLIENT_NAME);
    context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), CLIENT_NAME, props);
    pa_proplist_free(props);
    if (!context) return false;
    pa_context_set_state_callback(context, OnContextState, loop);
    // No autospawn: a missing server is reported, not started behind the user's back.
    if (pa_context_connect(context, server.empty() ? nullptr : server.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        DropContext();
        return false;
    }
    WaitFor(
        [&] {
            const auto state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        PULSE_CONNECT_TIMEOUT);
    if (ContextReady()) return true;
    DropContext();
    return false;
}

void PulseBackend::Core::DropContext()
{
    if (!context) return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

pa_stream* PulseBackend::Core::NewStream(const char* name, const StreamSpec& spec)
{
    if (!IsValidSpec(spec)) return nullptr;
    const pa_sample_spec ss{PA_SAMPLE_S16LE, spec.rate, static_cast<std::uint8_t>(spec.channels)};
    pa_channel_map map;
    if (!pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) return nullptr;
    return pa_stream_new(context, name, &ss, &map);
}

bool PulseBackend::Core::WaitReady(pa_stream* stream)
{
    WaitFor(
        [&] {
            const auto state = pa_stream_get_state(stream);
            return state != PA_STREAM_UNCONNECTED && state != PA_STREAM_CREATING;
        },
        PULSE_STREAM_TIMEOUT);
    return pa_stream_get_state(stream) == PA_STREAM_READY;
}

void PulseBackend::Core::Post(std::function<void(IAudioListener&)> call)
{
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

PulseBackend::PulseBackend(std::string server) : m_core(std::make_shared<Core>(std::move(server))) {}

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
