#pragma once
// Pieces of the wave file writer that the conversions use directly: they
// write into a file they have already created (a temporary one).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace waveio {

// Bytes before the sound data in the one layout the system writes.
inline constexpr std::uint32_t kHeaderSize = 58;

// Can `dataSize` bytes of sound be stored in a wave file at all? The RIFF
// size field (file length - 8) has 32 bits.
bool FitsInWaveFile(std::uint64_t dataSize) noexcept;
// The longest sound a wave file can hold, in milliseconds: the largest data
// chunk at the lowest byte rate the system reads (G.711, one byte a sample).
std::uint64_t LongestSoundMs() noexcept;

// The header of a wave file of tag `tag` with `dataSize` bytes of sound
// (dataSize must fit, see above).
std::array<std::uint8_t, kHeaderSize> MakeHeader(int tag, std::uint64_t dataSize) noexcept;

// Writes the complete wave file (header, data, pad byte) to `fd` from its
// current position; the tag on success, 0 on failure.
int WriteWave(int fd, int tag, std::span<const std::uint8_t> data) noexcept;

// Where the sound of a wave file lies: its "data" chunk, found by the same
// rules as ReadWaveData and, like there, not empty and wholly in the file.
struct DataChunk {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};
// `problem`, when given, learns why there is none.
std::optional<DataChunk> FindData(int fd, std::uint64_t fileSize, std::string* problem = nullptr);

}  // namespace waveio
