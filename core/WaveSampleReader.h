#pragma once
// The sound of one accepted wave file (linear PCM, A-law or mu-law), read
// as 16-bit samples, piece by piece or from any place, decoded as it is
// read, so that nothing holds the whole sound.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/FileFailure.h"
#include "core/PosixIo.h"
#include "core/SoundFormat.h"
#include "core/WaveIo.h"

class WaveSampleReader {
public:
    static constexpr std::size_t kPieceSamples = 32 * 1024;

    // CONV_OK, or CONV_NO_SOURCE, CONV_SOURCE_MISSING, CONV_BAD_SOURCE_FORMAT
    // (not an accepted wave file), CONV_NO_MEMORY (no sound data); `why`,
    // when given, learns the reason.
    int Open(const std::string& path, FileFailure* why = nullptr);
    // Notes in `why` that reading the sound failed after all (errno of the
    // failed read; none: the file shrank under the reader).
    void NoteFailedRead(FileFailure* why) const;

    int Tag() const { return m_tag; }
    unsigned Channels() const { return m_format.nChannels ? m_format.nChannels : 1u; }
    std::uint32_t FramesPerSecond() const { return m_format.nSamplesPerSec ? m_format.nSamplesPerSec : 8000u; }
    int Fd() const { return m_fd.get(); }
    // Samples in the file (a trailing odd byte of linear PCM is no sample).
    std::uint64_t Count() const;
    std::size_t BytesPerSample() const;

    // The coded bytes of samples [at, at + count), as the file holds them.
    bool ReadBytes(std::uint64_t at, std::size_t count, std::uint8_t* out) const;
    // Samples [at, at + out.size()), decoded; false when the read fails.
    bool Read(std::uint64_t at, std::span<std::int16_t> out) const;

    // Hands every sample on in order, piece by piece; false when a read fails.
    template <typename Use>
    bool ForEachPiece(Use&& use) const
    {
        std::vector<std::int16_t> samples(kPieceSamples);
        for (std::uint64_t done = 0; done < Count();) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSamples, Count() - done));
            const std::span<std::int16_t> piece(samples.data(), n);
            if (!Read(done, piece))
                return false;
            use(std::span<const std::int16_t>(piece));
            done += n;
        }
        return true;
    }

private:
    int m_tag = 0;
    WAVEFORMATEX m_format{};
    std::string m_path;
    posixio::UniqueFd m_fd;
    waveio::DataChunk m_chunk;
    mutable std::vector<std::uint8_t> m_bytes;
};
