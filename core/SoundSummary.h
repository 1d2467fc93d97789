#pragma once
// A summary of a sound for drawing it: the lowest and highest sample and the
// RMS of every block of frames, at a few block sizes (levels), so that a
// window of any zoom is drawn from a few thousand blocks instead of millions
// of samples. Built once from a wave file (PCM, A-law or mu-law, decoded from
// its own coding) and kept current by writing whole blocks while a recording
// grows. Frames with several channels count all their samples.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct EnvelopeBlock {
    std::int16_t low = 0;
    std::int16_t high = 0;
    float rms = 0;
    // Frames it covers; 0: an empty block (nothing to draw).
    std::uint32_t frames = 0;
};

// Joins two neighbouring envelopes (RMS weighted by frames).
EnvelopeBlock JoinEnvelopes(const EnvelopeBlock& a, const EnvelopeBlock& b);

class SoundSummary {
public:
    static constexpr std::size_t kBaseFrames = 256;   // frames per block of level 0
    static constexpr std::size_t kLevelFactor = 16;   // each level joins 16 blocks
    static constexpr int kLevels = 3;                 // 256, 4096 and 65536 frames

    SoundSummary() = default;
    explicit SoundSummary(std::uint32_t framesPerSecond) : m_rate(framesPerSecond) {}

    std::uint64_t Frames() const { return m_frames; }
    std::uint32_t FramesPerSecond() const { return m_rate; }
    static std::size_t BlockFrames(int level);
    std::span<const EnvelopeBlock> Level(int level) const { return m_levels[static_cast<std::size_t>(level)]; }

    // Replaces the frames from `first` (a multiple of kBaseFrames) with the
    // interleaved `samples` of `channels` channels, lengthening the sound
    // when they reach past its end. The written frames must end on a block
    // edge or at or past the end, since a block is recomputed only from what
    // is written.
    void Write(std::uint64_t first, std::span<const std::int16_t> samples, unsigned channels = 1);
    // The envelope of frames [from, to) from whole blocks of the coarsest
    // level whose blocks are no longer than `resolution` frames; it may reach
    // over the ends by less than one such block.
    EnvelopeBlock Span(std::uint64_t from, std::uint64_t to, std::uint64_t resolution) const;
    // Takes level 0 as read from a file (blocks of kBaseFrames frames) and
    // builds the levels above it.
    void Adopt(std::vector<EnvelopeBlock> base, std::uint64_t frames);

private:
    void Rebuild(int level, std::size_t firstBlock, std::size_t endBlock);

    std::uint32_t m_rate = 8000;
    std::uint64_t m_frames = 0;
    std::array<std::vector<EnvelopeBlock>, kLevels> m_levels;
};

// The envelope of every `blockFrames` frames of frames [from, to) of the
// sound in the wave file at `path` (the last block may be shorter), with the
// file's frames per second; none when the file is not an accepted wave file
// or cannot be read. `cancel`, when set during the read, ends it with none.
struct FileEnvelopes {
    std::vector<EnvelopeBlock> blocks;
    std::uint64_t totalFrames = 0;
    std::uint32_t framesPerSecond = 0;
};
std::optional<FileEnvelopes> ReadFileEnvelopes(const std::string& path, std::uint64_t from, std::uint64_t to,
                                               std::uint64_t blockFrames,
                                               const std::atomic<bool>* cancel = nullptr);
// The whole summary of the wave file at `path`; none as above. A file with
// an accepted format but no sound gives an empty summary.
std::optional<SoundSummary> BuildSoundSummary(const std::string& path, const std::atomic<bool>* cancel = nullptr);
