#pragma once
// Pieces of the wave file writer that the conversions use directly: they
// write into a file they have already created (a temporary one).

#include <cstdint>
#include <span>

namespace waveio {

// Bytes before the sound data in the one layout the system writes.
inline constexpr std::uint32_t kHeaderSize = 58;

// Can `dataSize` bytes of sound be stored in a wave file at all? The RIFF
// size field (file length - 8) has 32 bits.
bool FitsInWaveFile(std::uint64_t dataSize) noexcept;

// Writes the complete wave file (header, data, pad byte) to `fd` from its
// current position; the tag on success, 0 on failure.
int WriteWave(int fd, int tag, std::span<const std::uint8_t> data) noexcept;

}  // namespace waveio
