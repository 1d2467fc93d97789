#pragma once
// The sound backend over the PulseAudio client library, on a server
// connection (connected on first use, looked for again after it was lost):
// playback to the default sink, capture from the connection's chosen input.
// Every wait for the server is bounded; a missing or vanished server shows
// as AudioStatus::NoServer and as failed streams, never as a hang.

#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"

namespace audio {

class PulseBackend final : public IAudioBackend {
public:
    // On the program's shared connection.
    PulseBackend();
    // On a connection of its own to `server` (an address; empty for the
    // usual one: PULSE_SERVER or the user's own server).
    explicit PulseBackend(std::string server);
    ~PulseBackend() override;
    PulseBackend(const PulseBackend&) = delete;
    PulseBackend& operator=(const PulseBackend&) = delete;

    void SetListener(IAudioListener* listener) override;
    AudioStatus Connect() override;
    bool CanPlay(const StreamSpec& spec) override;
    bool CanRecord(const StreamSpec& spec) override;
    using IAudioBackend::Play;
    std::unique_ptr<IPlaybackStream> Play(const StreamSpec& spec, std::shared_ptr<const IFrameSource> source,
                                          StreamToken token, AudioStatus& status) override;
    std::unique_ptr<ICaptureStream> Capture(const StreamSpec& spec, StreamToken token,
                                            AudioStatus& status) override;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

}  // namespace audio
