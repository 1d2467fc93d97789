#pragma once
// The sound of an open device in the coding of the file it came from
// (16-bit PCM, A-law or mu-law), so that parts nobody edited are saved
// exactly as they were read. Until its first change the sound is read from
// its file as it is needed (opening costs only the header, whatever the
// length); the first change brings it into memory, once. Playback decodes
// as it goes, recording encodes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/SoundFormat.h"
#include "platform/audio/AudioBackend.h"

class SoundData {
public:
    // An empty sound in the standard linear format (mono, 8000 Hz, 16 bits).
    SoundData();

    // 0, or MCIERR_FILE_NOT_FOUND, MCIERR_UNSUPPORTED_FORMAT, MCIERR_OUT_OF_MEMORY.
    static unsigned long Load(const std::string& path, SoundData& out);
    // Writes the whole sound as a complete wave file in its format, through
    // a ReplacementFile flushed to the disk. 0 or MCIERR_CANNOT_WRITE.
    unsigned long Save(const std::string& path) const;

    const WAVEFORMATEX& Format() const { return m_format; }
    audio::StreamSpec Spec() const { return {m_format.nSamplesPerSec, m_format.nChannels}; }
    std::uint64_t Frames() const { return ByteCount() / FrameBytes(); }

    // Frames <-> milliseconds (rounded down). A time at or past the end
    // means the end itself, so the last partial millisecond is not lost.
    std::uint64_t MsToFrame(std::uint64_t ms) const;
    std::uint64_t FrameToMs(std::uint64_t frame) const;
    std::uint64_t LengthMs() const { return FrameToMs(Frames()); }

    // Interleaved linear samples of frames [from, to). Throws bad_alloc.
    std::vector<std::int16_t> Decode(std::uint64_t from, std::uint64_t to) const;
    // The bytes of frames [from, to) as they are stored (what Save writes
    // of them). Throws bad_alloc.
    std::vector<std::uint8_t> StoredBytes(std::uint64_t from, std::uint64_t to) const;
    // Frames [from, to) of the sound as it is now, decoded as they are read;
    // later changes of the sound do not reach it. Throws bad_alloc.
    std::shared_ptr<const audio::IFrameSource> Source(std::uint64_t from, std::uint64_t to) const;
    // Whole interleaved frames, encoded into the sound's coding: over the
    // sound from `at` (lengthening it past the end), or inserted at `at`.
    // Throw bad_alloc, leaving the sound as it was.
    void Overwrite(std::uint64_t at, std::span<const std::int16_t> samples);
    void Insert(std::uint64_t at, std::span<const std::int16_t> samples);
    // Throws bad_alloc, leaving the sound as it was.
    void Erase(std::uint64_t from, std::uint64_t to);

private:
    std::size_t SampleBytes() const;
    std::size_t FrameBytes() const { return SampleBytes() * m_format.nChannels; }
    std::vector<std::uint8_t> Encode(std::span<const std::int16_t> samples) const;
    std::uint64_t ByteCount() const;
    // The bytes in memory, only this sound's, brought from the file first.
    std::vector<std::uint8_t>& Own();

    struct FileBytes;
    using Bytes = std::vector<std::uint8_t>;
    WAVEFORMATEX m_format;
    std::shared_ptr<const FileBytes> m_file;   // while the sound is its file's data
    std::shared_ptr<Bytes> m_bytes;            // otherwise; shared with playing streams
};
