#pragma once
// Wave files (RIFF "WAVE" holding PCM, A-law or mu-law) and raw G.711 files
// (".alw", ".ulw": bit-reversed codes, no header). Every function opens and
// closes its file itself and reports failure by a 0 tag or no block; `why`,
// when given, learns which file failed and the reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Block.h"
#include "core/FileFailure.h"
#include "core/SoundFormat.h"

// The accepted format tag (1, 6 or 7) of the wave file at `path`, or 0.
// `out`, when given, is cleared first and filled only when a tag is returned.
// A "fmt " chunk shorter than 18 bytes (the older 16- and 14-byte records)
// leaves the fields beyond it 0; one too short for the format tag, or one
// reaching past the end of the file, is refused.
int ReadWaveFormat(const std::string& path, WAVEFORMATEX* out = nullptr, FileFailure* why = nullptr);
// The whole data chunk, or none (missing, empty or truncated chunk, or
// more than the machine's memory).
std::optional<Block> ReadWaveData(const std::string& path, FileFailure* why = nullptr);
// How much sound a wave file holds: the bytes of its data chunk that are in
// the file and the bytes its header declares (more when the file ends
// early, a recording cut off by a crash or a full disk); `toEndOfFile` when
// the header said nothing (a size of 0 or 0xFFFFFFFF) and the sound runs to
// the end of the file. None without sound.
struct WaveDataLength {
    std::uint64_t present = 0;
    std::uint64_t declared = 0;
    bool toEndOfFile = false;
};
std::optional<WaveDataLength> ReadWaveDataLength(const std::string& path);
// The warning for a wave file whose sound was read to the end of the file
// because its header's size said nothing.
inline constexpr const char* kReadToEndOfFile =
    "the header does not give the length of the sound (0 or 0xFFFFFFFF); it was read to the end of the file";
// Writes a complete wave file of the tag's standard format (RF64 past
// 4 GiB); the tag, or 0.
int WriteWaveFile(const std::string& path, int tag, const Block& block, FileFailure* why = nullptr);
// The whole raw file, or none (unreadable or empty).
std::optional<Block> ReadRawFile(const std::string& path, FileFailure* why = nullptr);
// 7 (mu-law) when the extension is "ulw" in any letter case, else 6 (A-law).
int GetRawFileType(std::string_view path);
// Is the extension "alw" or "ulw" in any letter case (a raw G.711 file by its name)?
bool IsRawFileName(std::string_view path);
void GetDefaultFormat(WAVEFORMATEX& out, int tag);
// "wav", "alw", "ulw", or empty for any other tag.
std::string GetFormatExtension(int tag);
bool IsSupportedPcmFormat(const WAVEFORMATEX& format);
