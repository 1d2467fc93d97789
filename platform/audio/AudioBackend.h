#pragma once
// The small sound interface the MCI engine drives: playback and capture
// streams of 16-bit interleaved samples at a given rate and channel count,
// whose timing tells how much has been heard. Two implementations: the
// PulseAudio client (PulseBackend) and a virtual clock for tests
// (VirtualAudio).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace audio {

struct StreamSpec {
    std::uint32_t rate = 8000;
    std::uint32_t channels = 1;

    friend bool operator==(const StreamSpec&, const StreamSpec&) = default;
};

// Limits every backend accepts (those of the sound server's protocol).
inline constexpr std::uint32_t kMaxRate = 384000;
inline constexpr std::uint32_t kMaxChannels = 32;

inline bool IsValidSpec(const StreamSpec& spec)
{
    return spec.rate >= 1 && spec.rate <= kMaxRate && spec.channels >= 1 &&
           spec.channels <= kMaxChannels;
}

enum class AudioStatus {
    Ok,
    NoServer,       // no sound server reachable (missing, refused, gone)
    StreamRefused,  // connected, but the server would not make the stream
};

// Chosen by the caller for each stream; every event names the stream by it.
using StreamToken = std::uint64_t;

// What the streams report. Called on a thread that holds no lock of the
// backend (PulseAudio: the backend's event thread; virtual clock: the thread
// that advances the clock), so a listener may call back into the backend and
// destroy the stream the event is about.
class IAudioListener {
public:
    // Every frame handed to the playback stream has been played.
    virtual void OnPlaybackDrained(StreamToken token) = 0;
    // The stream broke off (the server went away or dropped it).
    virtual void OnStreamFailed(StreamToken token) = 0;
    // Interleaved samples captured by a capture stream, in order.
    virtual void OnCaptured(StreamToken token, std::span<const std::int16_t> samples) = 0;

protected:
    ~IAudioListener() = default;
};

// The frames a playback stream plays, taken as the stream needs them (on
// the backend's own thread), so a long sound is never decoded whole. It
// must not change while a stream holds it.
class IFrameSource {
public:
    virtual ~IFrameSource() = default;
    virtual std::uint64_t Frames() const = 0;
    // The interleaved samples of frames [from, from + count) into `out`.
    virtual void Read(std::uint64_t from, std::uint64_t count, std::int16_t* out) const = 0;
};

// Samples already in memory as a source.
class SampleFrames final : public IFrameSource {
public:
    SampleFrames(std::shared_ptr<const std::vector<std::int16_t>> samples, std::uint32_t channels)
        : m_samples(std::move(samples)), m_channels(channels ? channels : 1)
    {
    }
    std::uint64_t Frames() const override { return m_samples ? m_samples->size() / m_channels : 0; }
    void Read(std::uint64_t from, std::uint64_t count, std::int16_t* out) const override
    {
        std::copy_n(m_samples->begin() + static_cast<std::ptrdiff_t>(from * m_channels), count * m_channels, out);
    }

private:
    std::shared_ptr<const std::vector<std::int16_t>> m_samples;
    std::uint32_t m_channels;
};

// Plays a fixed block of frames from its first frame on. Destroying it stops
// the sound at once; no event for its token arrives after the destructor
// returned, except one already being delivered.
class IPlaybackStream {
public:
    virtual ~IPlaybackStream() = default;
    // Pausing keeps the place; resuming continues from it.
    virtual void SetPaused(bool paused) = 0;
    // Frames heard so far according to the stream's timing (not what was
    // written), never more than the frames handed over.
    virtual std::uint64_t HeardFrames() = 0;
};

// Captures from the default input until destroyed.
class ICaptureStream {
public:
    virtual ~ICaptureStream() = default;
    virtual void SetPaused(bool paused) = 0;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;

    // The listener must outlive every stream; set it before making any.
    virtual void SetListener(IAudioListener* listener) = 0;
    // Makes sure a server is reachable, connecting when needed (bounded in
    // time). A server that went away is looked for again on the next call.
    virtual AudioStatus Connect() = 0;
    // Can a stream of that direction and format be made right now?
    virtual bool CanPlay(const StreamSpec& spec) = 0;
    virtual bool CanRecord(const StreamSpec& spec) = 0;
    // `source` has frames of `spec`, at least one.
    virtual std::unique_ptr<IPlaybackStream> Play(const StreamSpec& spec,
                                                  std::shared_ptr<const IFrameSource> source,
                                                  StreamToken token, AudioStatus& status) = 0;
    // `frames` holds whole interleaved frames of `spec` and is not empty.
    std::unique_ptr<IPlaybackStream> Play(const StreamSpec& spec,
                                          std::shared_ptr<const std::vector<std::int16_t>> frames,
                                          StreamToken token, AudioStatus& status)
    {
        if (!frames) return Play(spec, std::shared_ptr<const IFrameSource>(), token, status);
        return Play(spec, std::make_shared<SampleFrames>(std::move(frames), spec.channels), token, status);
    }
    virtual std::unique_ptr<ICaptureStream> Capture(const StreamSpec& spec, StreamToken token,
                                                    AudioStatus& status) = 0;
};

}  // namespace audio
