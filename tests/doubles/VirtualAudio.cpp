/*
 * Plays and captures sound purely by arithmetic on a clock that moves only in Advance(). Play()
 * and Capture() check the request, then return a handle whose constructor enters the stream in the
 * shared State and whose destructor takes it out again. Each step of Advance() works out under the
 * lock how many frames every running stream has reached, collects events, then releases the lock
 * and lets Deliver() call the listener. The handles share ownership of State, so it lives as long
 * as the last of them.
 */
#include "tests/doubles/VirtualAudio.h"

#include <algorithm>

namespace audio {

namespace {

constexpr std::uint64_t kStepUs = 20000;

struct VirtualStream {
    bool capture = false;
    StreamToken token = 0;
    StreamSpec spec;
    bool paused = false;
    bool finished = false;  // drained or failed: no more events
    std::uint64_t elapsedUs = 0;
    // playback
    std::shared_ptr<const IFrameSource> frames;
    std::uint64_t heard = 0;
    // capture
    std::uint64_t startUs = 0;
    std::uint64_t delivered = 0;

    std::uint64_t TotalFrames() const { return frames ? frames->Frames() : 0; }
};

// Holds its stream weakly, so a waiting event does not keep alive a stream whose handle is gone.
struct Event {
    enum Kind { Drained, Failed, Captured } kind;
    std::weak_ptr<VirtualStream> stream;
    StreamToken token;
    std::vector<std::int16_t> samples;
};

// Rounds down to whole frames. Callers pass the total elapsed time, not one step, so the lost
// fractions do not add up: at 11025 Hz, 20 ms gives 220 frames and 40 ms gives 441, so the second
// step brings 221.
std::uint64_t FramesIn(std::uint64_t us, std::uint32_t rate)
{
    return us * rate / 1000000;
}

}  // namespace

struct VirtualAudio::State {
    mutable std::mutex mutex;
    IAudioListener* listener = nullptr;
    bool serverAvailable = true;
    bool captureAvailable = true;
    Signal signal;
    std::uint64_t clockUs = 0;
    std::vector<std::shared_ptr<VirtualStream>> live;
    std::vector<std::int16_t> heard;
    std::vector<StreamSpec> playbackSpecs;
    std::vector<StreamSpec> captureSpecs;

    // The caller must hold the mutex. A handle leaves the list before it drops its stream, so a
    // weak pointer that still locks does not prove the stream is live.
    bool IsLive(const std::shared_ptr<VirtualStream>& s) const
    {
        return std::find(live.begin(), live.end(), s) != live.end();
    }

    // Delivers events one by one without holding the lock, skipping those
    // whose stream was destroyed by an earlier delivery.
    void Deliver(std::vector<Event>& events)
    {
        for (auto& e : events) {
            IAudioListener* to = nullptr;
            {
                // The lock covers only the lookup. The listener may create or destroy streams from
                // its callback, and those take this same non-recursive mutex. The listener is read
                // anew for each event, so a change made in one callback applies to the next event.
                std::lock_guard lock(mutex);
                auto s = e.stream.lock();
                if (!s || !IsLive(s)) continue;
                to = listener;
            }
            if (!to) continue;
            switch (e.kind) {
            case Event::Drained: to->OnPlaybackDrained(e.token); break;
            case Event::Failed: to->OnStreamFailed(e.token); break;
            case Event::Captured: to->OnCaptured(e.token, e.samples); break;
            }
        }
    }
};

namespace {

// A stream takes part in Advance() exactly as long as its handle exists. Both constructor and
// destructor lock the mutex, so a handle must not be made or destroyed while the caller holds it.
class StreamHandle {
protected:
    StreamHandle(std::shared_ptr<VirtualAudio::State> state, std::shared_ptr<VirtualStream> s)
        : m_state(std::move(state)), m_stream(std::move(s))
    {
        std::lock_guard lock(m_state->mutex);
        m_state->live.push_back(m_stream);
    }
    ~StreamHandle()
    {
        std::lock_guard lock(m_state->mutex);
        std::erase(m_state->live, m_stream);
    }
    void Pause(bool paused)
    {
        std::lock_guard lock(m_state->mutex);
        m_stream->paused = paused;
    }

    std::shared_ptr<VirtualAudio::State> m_state;
    std::shared_ptr<VirtualStream> m_stream;
};

class VirtualPlayback final : public IPlaybackStream, StreamHandle {
public:
    VirtualPlayback(std::shared_ptr<VirtualAudio::State> state, std::shared_ptr<VirtualStream> s)
        : StreamHandle(std::move(state), std::move(s))
    {
    }
    void SetPaused(bool paused) override { Pause(paused); }
    std::uint64_t HeardFrames() override
    {
        std::lock_guard lock(m_state->mutex);
        return m_stream->heard;
    }
};

class VirtualCapture final : public ICaptureStream, StreamHandle {
public:
    VirtualCapture(std::shared_ptr<VirtualAudio::State> state, std::shared_ptr<VirtualStream> s)
        : StreamHandle(std::move(state), std::move(s))
    {
    }
    void SetPaused(bool paused) override { Pause(paused); }
};

}  // namespace

VirtualAudio::VirtualAudio() : m_state(std::make_shared<State>())
{
    // A saw tooth that differs per channel, so tests can tell where each
    // captured sample came from.
    m_state->signal = [](std::uint64_t frame, std::uint32_t channel, const StreamSpec&) {
        // Stays within -10000 to 9999, so the cast loses nothing. Frame 0 gives -10000 on channel
        // 0 and -9000 on channel 1; frame 1 gives -9963 on channel 0.
        return static_cast<std::int16_t>(((frame * 37 + channel * 1000) % 20000) - 10000);
    };
}

VirtualAudio::~VirtualAudio() = default;

void VirtualAudio::Advance(std::chrono::milliseconds duration)
{
    // A negative duration counts as zero.
    std::uint64_t remainingUs = static_cast<std::uint64_t>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count()));
    while (remainingUs > 0) {
        // 50 ms runs as steps of 20, 20 and 10 ms. Events go out after each step, so a stream
        // started from a callback already runs in the next one.
        const std::uint64_t step = std::min(remainingUs, kStepUs);
        remainingUs -= step;
        std::vector<Event> events;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->clockUs += step;
            for (auto& s : m_state->live) {
                // A paused stream gains no elapsed time and resumes at the frame where it stopped,
                // although the clock moves on.
                if (s->finished || s->paused) continue;
                s->elapsedUs += step;
                if (!s->capture) {
                    const auto total = s->TotalFrames();
                    // Capped at the source's length: 200 frames at 8000 Hz give 160 in the first
                    // 20 ms step and the last 40 in the second, which also drains the stream.
                    const auto now = std::min(total, FramesIn(s->elapsedUs, s->spec.rate));
                    const std::size_t before = m_state->heard.size();
                    // Streams playing at the same time are appended one after the other within a
                    // step, not mixed.
                    m_state->heard.resize(before + (now - s->heard) * s->spec.channels);
                    s->frames->Read(s->heard, now - s->heard, m_state->heard.data() + before);
                    s->heard = now;
                    if (now == total) {
                        s->finished = true;
                        events.push_back({Event::Drained, s, s->token, {}});
                    }
                } else {
                    const auto now = FramesIn(s->elapsedUs, s->spec.rate);
                    if (now == s->delivered) continue;
                    Event e{Event::Captured, s, s->token, {}};
                    // Position in the signal is the clock at creation plus the frames delivered,
                    // so a pause leaves no gap in it. A stream made at 1 s at 8000 Hz with 160
                    // frames delivered continues at frame 8160.
                    const auto first = FramesIn(s->startUs, s->spec.rate) + s->delivered;
                    for (std::uint64_t f = 0; f < now - s->delivered; ++f)
                        for (std::uint32_t c = 0; c < s->spec.channels; ++c)
                            e.samples.push_back(m_state->signal(first + f, c, s->spec));
                    s->delivered = now;
                    events.push_back(std::move(e));
                }
            }
        }
        m_state->Deliver(events);
    }
}

void VirtualAudio::SetServerAvailable(bool available)
{
    std::lock_guard lock(m_state->mutex);
    m_state->serverAvailable = available;
}

void VirtualAudio::DropServer()
{
    std::vector<Event> events;
    {
        std::lock_guard lock(m_state->mutex);
        // Cleared before the events go out, so a listener that tries to restart from its failure
        // callback gets NoServer.
        m_state->serverAvailable = false;
        for (auto& s : m_state->live) {
            // Paused streams fail too, but one that has already drained or failed gets no second
            // event.
            if (s->finished) continue;
            s->finished = true;
            events.push_back({Event::Failed, s, s->token, {}});
        }
    }
    m_state->Deliver(events);
}

void VirtualAudio::SetCaptureAvailable(bool available)
{
    std::lock_guard lock(m_state->mutex);
    m_state->captureAvailable = available;
}

void VirtualAudio::SetSignal(Signal signal)
{
    std::lock_guard lock(m_state->mutex);
    m_state->signal = std::move(signal);
}

std::vector<std::int16_t> VirtualAudio::Heard() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->heard;
}

std::vector<StreamSpec> VirtualAudio::PlaybackSpecs() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->playbackSpecs;
}

std::vector<StreamSpec> VirtualAudio::CaptureSpecs() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->captureSpecs;
}

std::size_t VirtualAudio::LiveStreams() const
{
    std::lock_guard lock(m_state->mutex);
    // Drained and failed streams count until their handles are destroyed.
    return m_state->live.size();
}

void VirtualAudio::SetListener(IAudioListener* listener)
{
    std::lock_guard lock(m_state->mutex);
    m_state->listener = listener;
}

AudioStatus VirtualAudio::Connect()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->serverAvailable ? AudioStatus::Ok : AudioStatus::NoServer;
}

bool VirtualAudio::CanPlay(const StreamSpec& spec)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->serverAvailable && IsValidSpec(spec);
}

bool VirtualAudio::CanRecord(const StreamSpec& spec)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->serverAvailable && m_state->captureAvailable && IsValidSpec(spec);
}

std::unique_ptr<IPlaybackStream> VirtualAudio::Play(
    const StreamSpec& spec, std::shared_ptr<const IFrameSource> frames, StreamToken token,
    AudioStatus& status)
{
    {
        std::lock_guard lock(m_state->mutex);
        // Checked first, so a bad request without a server reports NoServer, not StreamRefused.
        if (!m_state->serverAvailable) {
            status = AudioStatus::NoServer;
            return nullptr;
        }
        // An empty source is refused here, so a playback stream always has at least one frame to
        // play before it drains.
        if (!IsValidSpec(spec) || !frames || frames->Frames() == 0) {
            status = AudioStatus::StreamRefused;
            return nullptr;
        }
        m_state->playbackSpecs.push_back(spec);
    }
    auto s = std::make_shared<VirtualStream>();
    s->token = token;
    s->spec = spec;
    s->frames = std::move(frames);
    status = AudioStatus::Ok;
    // Made after the lock is released, because the handle's constructor takes it again.
    return std::make_unique<VirtualPlayback>(m_state, s);
}

std::unique_ptr<ICaptureStream> VirtualAudio::Capture(const StreamSpec& spec, StreamToken token,
                                                      AudioStatus& status)
{
    auto s = std::make_shared<VirtualStream>();
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->serverAvailable) {
            status = AudioStatus::NoServer;
            return nullptr;
        }
        if (!m_state->captureAvailable || !IsValidSpec(spec)) {
            status = AudioStatus::StreamRefused;
            return nullptr;
        }
        m_state->captureSpecs.push_back(spec);
        // Fixes where in the signal this capture begins; later captures therefore start further
        // along.
        s->startUs = m_state->clockUs;
    }
    s->capture = true;
    s->token = token;
    s->spec = spec;
    status = AudioStatus::Ok;
    return std::make_unique<VirtualCapture>(m_state, s);
}

}  // namespace audio
