#pragma once
// A sound backend on a virtual clock, for deterministic tests: nothing plays
// or records until Advance() moves the clock; playback streams "hear" their
// frames at their rate and keep what was heard, capture streams deliver a
// chosen signal. Events reach the listener on the thread calling Advance()
// or DropServer().

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace audio {

class VirtualAudio final : public IAudioBackend {
public:
    // The captured signal: sample value of `frame` (counted from the start of
    // the virtual clock) on `channel` at the stream's rate.
    using Signal = std::function<std::int16_t(std::uint64_t frame, std::uint32_t channel,
                                              const StreamSpec& spec)>;

    VirtualAudio();
    ~VirtualAudio() override;

    // Moves the clock on; streams play and capture in steps of at most 20 ms.
    void Advance(std::chrono::milliseconds duration);
    // false: no server (Connect and new streams fail).
    void SetServerAvailable(bool available);
    // The server goes away now: every live stream fails, and no server is
    // reachable until SetServerAvailable(true).
    void DropServer();
    // false: the server refuses capture streams (no input device).
    void SetCaptureAvailable(bool available);
    void SetSignal(Signal signal);

    // Everything heard by playback streams so far, in order, interleaved.
    std::vector<std::int16_t> Heard() const;
    std::vector<StreamSpec> PlaybackSpecs() const;  // of every stream made
    std::vector<StreamSpec> CaptureSpecs() const;
    std::size_t LiveStreams() const;

    void SetListener(IAudioListener* listener) override;
    AudioStatus Connect() override;
    bool CanPlay(const StreamSpec& spec) override;
    bool CanRecord(const StreamSpec& spec) override;
    using IAudioBackend::Play;
    std::unique_ptr<IPlaybackStream> Play(const StreamSpec& spec, std::shared_ptr<const IFrameSource> source,
                                          StreamToken token, AudioStatus& status) override;
    std::unique_ptr<ICaptureStream> Capture(const StreamSpec& spec, StreamToken token,
                                            AudioStatus& status) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace audio
