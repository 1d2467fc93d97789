#pragma once
// Edits of a wave file's sound over a range of frames, each written as a
// new complete wave file in the sound's own format (coding, rate and
// channels): every frame the edit does not touch is copied byte for byte,
// in the kernel where it can, so an A-law sound stays the same A-law bytes
// and a long sound never passes through memory whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/FileFailure.h"
#include "core/SoundFormat.h"

// Frames [begin, end) of a sound.
struct FrameRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t Length() const { return end > begin ? end - begin : 0; }
    bool Empty() const { return end <= begin; }
    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// Where a wave file's sound lies and how it is coded.
struct WaveSound {
    WAVEFORMATEX format;
    std::uint64_t dataOffset = 0;
    std::uint64_t frames = 0;
    unsigned frameBytes = 0;
};

// The sound of an accepted wave file (ReadWaveFormat's rules); a file the
// system wrote with no sound at all has 0 frames.
std::optional<WaveSound> ProbeWaveSound(const std::string& path, FileFailure* why = nullptr);

// One piece of an edited sound, in order: frames of one of the sources,
// copied or with a gain ramp, or digital silence.
struct SoundPiece {
    enum class Kind { Copy, FadeIn, FadeOut, Silence };
    Kind kind = Kind::Copy;
    int source = 0;       // index into the sources (not for Silence)
    FrameRange range;     // of that source; for Silence only its length counts
};

// Writes the pieces, in order, as the sound of `target` (an existing file,
// such as MakeTempFileName gives, whose content is replaced; its
// permissions stay). Every source must have the format of the first. A
// conversion result code (CONV_OK, CONV_BAD_SOURCE_FORMAT for a source
// of another format or a range past a source's end, a read or write code).
int WriteSoundPieces(std::span<const std::string> sources, std::span<const SoundPiece> pieces,
                     const std::string& target, FileFailure* why = nullptr);

// The common edits of one sound over `range` (clamped to the sound):
enum class RangeEdit {
    Delete,    // the range goes, the rest closes up
    Keep,      // only the range stays (Copy, Trim to Selection)
    Silence,   // the range becomes digital silence
    FadeIn,    // the range rises from silence to its own level
    FadeOut,   // and falls from it to silence
};
int EditWaveFile(const std::string& source, RangeEdit edit, FrameRange range, const std::string& target,
                 FileFailure* why = nullptr);

// `source` with `range` replaced by the whole sound of `insert` (of the
// same format); an empty range inserts it at range.begin.
int SpliceWaveFile(const std::string& source, FrameRange range, const std::string& insert,
                   const std::string& target, FileFailure* why = nullptr);

// Only `keep` stays, with a fade of `fadeFrames` (or the half of `keep`,
// when shorter) at each end where something was cut away, so that the cuts
// do not click.
int KeepWithFades(const std::string& source, FrameRange keep, std::uint64_t fadeFrames,
                  const std::string& target, FileFailure* why = nullptr);
