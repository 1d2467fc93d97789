#pragma once
// PulseAudio playback and capture streams of PulseBackend.

#include <memory>

#include "platform/audio/PulseCore.h"

namespace audio {

enum class StreamDirection { Playback, Capture };

using PulseCorePtr = std::shared_ptr<PulseBackend::Core>;

std::unique_ptr<IPlaybackStream> StartPlayback(
    const PulseCorePtr& core, const StreamSpec& spec,
    std::shared_ptr<const IFrameSource> source, StreamToken token,
    AudioStatus& status);
std::unique_ptr<ICaptureStream> StartCapture(const PulseCorePtr& core, const StreamSpec& spec,
                                             StreamToken token, AudioStatus& status);
// Can a stream of that direction be connected now? (made corked, then dropped)
bool ProbeStream(const PulseCorePtr& core, const StreamSpec& spec, StreamDirection direction);

}  // namespace audio
