#include "platform/audio/PulseStreams.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace audio {

namespace {

// What the server holds of a playing sound. The first sound does not wait for
// it (the whole buffer is written at once from memory), and a pause or stop
// cuts it: with the latency adjusted, the output device itself is given
// about (latency - 2 requests) / 2, here 20 ms.
constexpr pa_usec_t kPlaybackLatencyUs = 200 * PA_USEC_PER_MSEC;
// How much the server asks for at a time: a few wakes a second instead of the
// sixty or more its default (a quarter of the latency, or a quantum on
// PipeWire) costs, and still far more than enough time to answer.
constexpr pa_usec_t kPlaybackRequestUs = 80 * PA_USEC_PER_MSEC;
// A capture fragment: how often a real input wakes us, and about how far the
// recording position may trail what the input heard.
constexpr pa_usec_t kCaptureFragmentUs = 50 * PA_USEC_PER_MSEC;
// Captured sound is handed on in pieces of at least this length: an input
// fed by another stream may deliver a few milliseconds at a time.
constexpr pa_usec_t kCaptureHandoffUs = 20 * PA_USEC_PER_MSEC;

constexpr std::uint32_t kDefaultAttr = static_cast<std::uint32_t>(-1);

pa_sample_spec SampleSpec(const StreamSpec& spec)
{
    return {PA_SAMPLE_S16LE, spec.rate, static_cast<std::uint8_t>(spec.channels)};
}

// Shared by both directions: a stream, its token, and the report of a
// failure that we did not cause ourselves.
class PulseStream {
protected:
    PulseStream(PulseCorePtr core, const StreamSpec& spec, StreamToken token)
        : m_core(std::move(core)), m_spec(spec), m_token(token)
    {
    }
    virtual ~PulseStream() = default;

    // With the loop locked, when the stream broke off, before that is reported.
    virtual void OnBrokenOff() {}

    // With the loop locked. Calls nothing back after it returns.
    void Disconnect()
    {
        ServerConnection::CloseStream(m_stream);
        m_stream = nullptr;
    }

    static void OnState(pa_stream* s, void* userdata)
    {
        auto* self = static_cast<PulseStream*>(userdata);
        pa_threaded_mainloop_signal(self->m_core->loop, 0);
        const auto state = pa_stream_get_state(s);
        if (self->m_ready && !self->m_failed &&
            (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
            self->m_failed = true;
            self->OnBrokenOff();
            const StreamToken token = self->m_token;
            self->m_core->Post([token](IAudioListener& l) { l.OnStreamFailed(token); });
        }
    }

    // With the loop locked: waits for the connection; the status to report.
    AudioStatus Connected()
    {
        if (m_core->WaitReady(m_stream)) {
            m_ready = true;
            return AudioStatus::Ok;
        }
        return m_core->ContextReady() ? AudioStatus::StreamRefused : AudioStatus::NoServer;
    }

    void Cork(bool paused)
    {
        LoopLock lock(m_core->loop);
        if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return;
        if (pa_operation* o = pa_stream_cork(m_stream, paused ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(o);
    }

    PulseCorePtr m_core;
    StreamSpec m_spec;
    StreamToken m_token;
    pa_stream* m_stream = nullptr;
    bool m_ready = false;
    bool m_failed = false;
};

class PulsePlayback final : public IPlaybackStream, PulseStream {
public:
    PulsePlayback(PulseCorePtr core, const StreamSpec& spec,
                  std::shared_ptr<const IFrameSource> source, StreamToken token)
        : PulseStream(std::move(core), spec, token), m_source(std::move(source)), m_total(m_source->Frames())
    {
    }

    ~PulsePlayback() override
    {
        LoopLock lock(m_core->loop);
        if (m_drain) {
            pa_operation_cancel(m_drain);
            pa_operation_unref(m_drain);
            m_drain = nullptr;
        }
        Disconnect();
    }

    // With the loop locked.
    AudioStatus Start(bool corked)
    {
        m_stream = m_core->NewStream("Playback", m_spec);
        if (!m_stream) return AudioStatus::StreamRefused;
        pa_stream_set_state_callback(m_stream, OnState, static_cast<PulseStream*>(this));
        pa_stream_set_write_callback(m_stream, OnWrite, this);
        const pa_sample_spec ss = SampleSpec(m_spec);
        pa_buffer_attr attr{kDefaultAttr, static_cast<std::uint32_t>(pa_usec_to_bytes(kPlaybackLatencyUs, &ss)),
                            kDefaultAttr, static_cast<std::uint32_t>(pa_usec_to_bytes(kPlaybackRequestUs, &ss)),
                            kDefaultAttr};
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
            (corked ? PA_STREAM_START_CORKED : 0));
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            return m_core->ContextReady() ? AudioStatus::StreamRefused : AudioStatus::NoServer;
        return Connected();
    }

    void SetPaused(bool paused) override { Cork(paused); }

    std::uint64_t HeardFrames() override
    {
        LoopLock lock(m_core->loop);
        pa_usec_t played = 0;
        if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY &&
            pa_stream_get_time(m_stream, &played) == 0) {
            const std::uint64_t frames = played * m_spec.rate / PA_USEC_PER_SEC;
            m_heard = std::max(m_heard, std::min<std::uint64_t>(frames, TotalFrames()));
        }
        return m_heard;
    }

private:
    std::uint64_t TotalFrames() const { return m_total; }

    static void OnWrite(pa_stream* s, std::size_t bytes, void* userdata)
    {
        auto* self = static_cast<PulsePlayback*>(userdata);
        const std::size_t frameBytes = 2 * self->m_spec.channels;
        std::uint64_t wanted = std::min<std::uint64_t>(bytes / frameBytes, self->m_total - self->m_written);
        while (wanted > 0) {
            // Decoded into the server's own buffer where it offers one.
            void* data = nullptr;
            std::size_t room = wanted * frameBytes;
            const bool offered = pa_stream_begin_write(s, &data, &room) == 0 && data;
            if (!offered || room < frameBytes) {
                if (offered) pa_stream_cancel_write(s);
                self->m_buffer.resize(wanted * self->m_spec.channels);
                data = self->m_buffer.data();
                room = wanted * frameBytes;
            }
            const std::uint64_t n = std::min<std::uint64_t>(wanted, room / frameBytes);
            self->m_source->Read(self->m_written, n, static_cast<std::int16_t*>(data));
            if (pa_stream_write(s, data, n * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
            self->m_written += n;
            wanted -= n;
        }
        // Everything is queued: the drain ends when it has been played.
        if (self->m_written == self->m_total && !self->m_drain && !self->m_drainAsked) {
            self->m_drainAsked = true;
            self->m_drain = pa_stream_drain(s, OnDrained, self);
        }
    }

    static void OnDrained(pa_stream*, int success, void* userdata)
    {
        auto* self = static_cast<PulsePlayback*>(userdata);
        if (self->m_drain) {
            pa_operation_unref(self->m_drain);
            self->m_drain = nullptr;
        }
        if (!success) return;  // the stream failed; OnState reports that
        const StreamToken token = self->m_token;
        self->m_core->Post([token](IAudioListener& l) { l.OnPlaybackDrained(token); });
    }

    std::shared_ptr<const IFrameSource> m_source;
    std::uint64_t m_total = 0;    // frames
    std::uint64_t m_written = 0;  // frames
    std::vector<std::int16_t> m_buffer;
    pa_operation* m_drain = nullptr;
    bool m_drainAsked = false;
    std::uint64_t m_heard = 0;
};

class PulseCapture final : public ICaptureStream, PulseStream {
public:
    PulseCapture(PulseCorePtr core, const StreamSpec& spec, StreamToken token)
        : PulseStream(std::move(core), spec, token)
    {
    }

    ~PulseCapture() override
    {
        LoopLock lock(m_core->loop);
        Disconnect();
    }

    // With the loop locked.
    AudioStatus Start(bool corked)
    {
        m_stream = m_core->NewStream("Recording", m_spec);
        if (!m_stream) return AudioStatus::StreamRefused;
        pa_stream_set_state_callback(m_stream, OnState, static_cast<PulseStream*>(this));
        pa_stream_set_read_callback(m_stream, OnRead, this);
        const pa_sample_spec ss = SampleSpec(m_spec);
        pa_buffer_attr attr{kDefaultAttr, kDefaultAttr, kDefaultAttr, kDefaultAttr,
                            static_cast<std::uint32_t>(pa_usec_to_bytes(kCaptureFragmentUs, &ss))};
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                    (corked ? PA_STREAM_START_CORKED : 0));
        // The chosen input by name, so that nobody's default input decides
        // what is recorded; without a choice the default, followed live.
        const CaptureInput input = m_core->server->GetCaptureInput();
        if (!input.port.empty()) SelectPort(input);
        const char* device = input.source.empty() ? nullptr : input.source.c_str();
        if (pa_stream_connect_record(m_stream, device, &attr, flags) < 0)
            return m_core->ContextReady() ? AudioStatus::StreamRefused : AudioStatus::NoServer;
        return Connected();
    }

    // What was gathered is handed on first: a paused recording holds all of it.
    void SetPaused(bool paused) override
    {
        if (paused) {
            LoopLock lock(m_core->loop);
            ReadAll();
            HandOn();
        }
        Cork(paused);
    }

private:
    // With the loop locked: the chosen port made the source's active one
    // (a port is part of the device, not of the stream).
    void SelectPort(const CaptureInput& input)
    {
        pa_context* context = m_core->server->Context();
        if (!context) return;
        m_core->server->WaitForOperations({pa_context_set_source_port_by_name(
            context, input.source.c_str(), input.port.c_str(), nullptr, nullptr)});
    }

    // Pieces are left in the client library's queue until a hand-off's
    // worth has come: each read that empties the queue lets the library
    // unmap the server's memory segment, and the next piece maps it again
    // (an input may deliver a few milliseconds at a time).
    static void OnRead(pa_stream* s, std::size_t, void* userdata)
    {
        auto* self = static_cast<PulseCapture*>(userdata);
        const pa_sample_spec ss = SampleSpec(self->m_spec);
        if (pa_stream_readable_size(s) < pa_usec_to_bytes(kCaptureHandoffUs, &ss)) return;
        self->ReadAll();
        self->HandOn();
    }

    // With the loop locked: everything readable is copied out and dropped
    // at once. No piece stays peeked: a held piece stops the client library
    // from tearing down a lost connection, and the loop would hang in it.
    void ReadAll()
    {
        if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return;
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(m_stream) > 0 && pa_stream_peek(m_stream, &data, &bytes) == 0) {
            if (bytes == 0) break;  // nothing, and nothing to drop
            // A hole (no data) is silence of its length.
            const auto* p = static_cast<const std::uint8_t*>(data);
            if (p)
                m_pending.insert(m_pending.end(), p, p + bytes);
            else
                m_pending.insert(m_pending.end(), bytes, 0);
            pa_stream_drop(m_stream);
        }
    }

    // What was captured until the stream broke off is kept.
    void OnBrokenOff() override { HandOn(); }

    // With the loop locked: the whole frames gathered go to the listener.
    void HandOn()
    {
        const std::size_t frameBytes = 2 * m_spec.channels;
        const std::size_t whole = m_pending.size() / frameBytes * frameBytes;
        if (whole == 0) return;
        std::vector<std::int16_t> samples(whole / 2);
        std::memcpy(samples.data(), m_pending.data(), whole);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(whole));
        const StreamToken token = m_token;
        m_core->Post([token, samples = std::move(samples)](IAudioListener& l) { l.OnCaptured(token, samples); });
    }

    std::vector<std::uint8_t> m_pending;  // captured, not handed on yet
};

}  // namespace

std::unique_ptr<IPlaybackStream> StartPlayback(
    const PulseCorePtr& core, const StreamSpec& spec,
    std::shared_ptr<const IFrameSource> source, StreamToken token, AudioStatus& status)
{
    if (!source || source->Frames() == 0 || !IsValidSpec(spec)) {
        status = AudioStatus::StreamRefused;
        return nullptr;
    }
    auto stream = std::make_unique<PulsePlayback>(core, spec, std::move(source), token);
    {
        LoopLock lock(core->loop);
        if (!core->EnsureContext()) {
            status = AudioStatus::NoServer;
            return nullptr;
        }
        status = stream->Start(false);
    }
    if (status != AudioStatus::Ok) return nullptr;
    return stream;
}

std::unique_ptr<ICaptureStream> StartCapture(const PulseCorePtr& core, const StreamSpec& spec,
                                             StreamToken token, AudioStatus& status)
{
    auto stream = std::make_unique<PulseCapture>(core, spec, token);
    {
        LoopLock lock(core->loop);
        if (!core->EnsureContext()) {
            status = AudioStatus::NoServer;
            return nullptr;
        }
        status = stream->Start(false);
    }
    if (status != AudioStatus::Ok) return nullptr;
    return stream;
}

bool ProbeStream(const PulseCorePtr& core, const StreamSpec& spec, StreamDirection direction)
{
    if (!IsValidSpec(spec)) return false;
    // Made corked and dropped again: nothing is heard or taken. Each probe
    // is destroyed after its lock is left, as its destructor locks again.
    if (direction == StreamDirection::Capture) {
        PulseCapture probe(core, spec, 0);
        LoopLock lock(core->loop);
        return core->EnsureContext() && probe.Start(true) == AudioStatus::Ok;
    }
    PulsePlayback probe(
        core, spec,
        std::make_shared<SampleFrames>(std::make_shared<const std::vector<std::int16_t>>(spec.channels, 0), spec.channels),
        0);
    LoopLock lock(core->loop);
    return core->EnsureContext() && probe.Start(true) == AudioStatus::Ok;
}

}  // namespace audio
