#pragma once
// Sound files of other kinds (other rates, channel counts, sample formats,
// FLAC, Ogg, AIFF and whatever else libsndfile reads), read as frames of
// 32-bit float samples in -1..1. The system's own wave reader decides what
// the documents and conversions accept; this one is asked only about files
// that reader refuses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct ForeignSoundInfo {
    std::uint32_t rate = 0;
    int channels = 0;
    std::uint64_t frames = 0;     // as the file declares it; reading may give fewer
    std::string typeName;         // "FLAC", "WAV, 32 bit float", "OGG Vorbis", ...
};

// What the file at `path` holds, or none when libsndfile cannot read it.
// Only regular files are opened (a FIFO or device never blocks the caller).
std::optional<ForeignSoundInfo> ProbeForeignSound(const std::string& path);

// "48000 Hz stereo (FLAC)".
std::string DescribeForeignSound(const ForeignSoundInfo& info);

// Reads the frames of one file front to back.
class ForeignSoundReader {
public:
    ForeignSoundReader();
    ~ForeignSoundReader();
    ForeignSoundReader(const ForeignSoundReader&) = delete;
    ForeignSoundReader& operator=(const ForeignSoundReader&) = delete;

    bool Open(const std::string& path);
    const ForeignSoundInfo& Info() const;
    // Up to `frames` frames (channels interleaved) into `out`; the number
    // read, 0 at the end, -1 on a read error.
    std::ptrdiff_t Read(float* out, std::size_t frames);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
