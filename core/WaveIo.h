#pragma once
// Pieces of the wave file writer that the conversions use directly: they
// write into a file they have already created (a temporary one).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/SoundFormat.h"

namespace waveio {

// Bytes before the sound data in the layout the system writes.
inline constexpr std::uint32_t kHeaderSize = 58;
// The same layout as RF64, for sounds whose sizes do not fit 32 bits: a
// "ds64" chunk of 28 bytes first holds the sizes in 64 bits.
inline constexpr std::uint32_t kRf64HeaderSize = kHeaderSize + 36;

// Can `dataSize` bytes of sound be stored in a plain RIFF wave file? The
// RIFF size field (file length - 8) has 32 bits.
bool FitsInWaveFile(std::uint64_t dataSize) noexcept;
// The longest sound a wave file can hold, in milliseconds: the largest data
// chunk at the lowest byte rate the system reads (G.711, one byte a sample).
std::uint64_t LongestSoundMs() noexcept;

// The header of a wave file of tag `tag` with `dataSize` bytes of sound
// (dataSize must fit, see above).
std::array<std::uint8_t, kHeaderSize> MakeHeader(int tag, std::uint64_t dataSize) noexcept;
// The same layout with the format record `format` (a G.711 sound may have
// any rate and channel count); its "fact" holds the frames.
std::array<std::uint8_t, kHeaderSize> MakeHeaderFor(const WAVEFORMATEX& format, std::uint64_t dataSize) noexcept;

// The header of a result of `dataSize` bytes: the plain one above where it
// fits, else RF64's.
struct WaveHeader {
    std::array<std::uint8_t, kRf64HeaderSize> bytes{};
    std::size_t length = 0;
    const std::uint8_t* data() const noexcept { return bytes.data(); }
    std::size_t size() const noexcept { return length; }
};
WaveHeader MakeWaveHeader(int tag, std::uint64_t dataSize) noexcept;
// Bytes before the sound in that header.
std::uint64_t HeaderSizeFor(std::uint64_t dataSize) noexcept;

// Writes the complete wave file (header, data, pad byte) to `fd` from its
// current position; the tag on success, 0 on failure.
int WriteWave(int fd, int tag, std::span<const std::uint8_t> data) noexcept;

// Where the sound of a wave file (RIFF, or RF64 with its 64-bit sizes)
// lies: its "data" chunk, found by the same rules as ReadWaveData and, like
// there, not empty and wholly in the file. A size its writer left at 0 or
// 0xFFFFFFFF (a recorder that streams, or one that clamps the sizes of a
// sound past 4 GiB) says nothing: the sound runs to the end of the file.
struct DataChunk {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;       // bytes of sound in the file
    std::uint64_t declared = 0;   // what the header says (more than `size` when the file ends early)
    bool toEndOfFile = false;     // the header's size said nothing and the sound was taken to the end of the file
};
// `problem`, when given, learns why there is none.
std::optional<DataChunk> FindData(int fd, std::uint64_t fileSize, std::string* problem = nullptr);
// The same, but a data chunk the file ends in the middle of (a recording
// cut off) gives the part that is there, with `declared` beyond it.
std::optional<DataChunk> FindDataPart(int fd, std::uint64_t fileSize, std::string* problem = nullptr);

}  // namespace waveio
