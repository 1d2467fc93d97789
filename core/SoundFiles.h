#pragma once
// Wave files (RIFF "WAVE" holding PCM, A-law or mu-law) and raw G.711 files
// (".alw", ".ulw": bit-reversed codes, no header). Every function opens and
// closes its file itself and reports failure only by a 0 tag or no block.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Block.h"
#include "core/SoundFormat.h"

// The accepted format tag (1, 6 or 7) of the wave file at `path`, or 0.
// `out`, when given, is cleared first and filled only when a tag is returned.
// A "fmt " chunk shorter than 16 bytes or reaching past the end of the file
// is refused.
int ReadWaveFormat(const std::string& path, WAVEFORMATEX* out = nullptr);
// The whole data chunk, or none (missing, empty or truncated chunk, or
// more than the machine's memory).
std::optional<Block> ReadWaveData(const std::string& path);
// Writes a complete wave file of the tag's standard format; the tag, or 0
// (also, without touching the file, for data too long for a wave file).
int WriteWaveFile(const std::string& path, int tag, const Block& block);
// The whole raw file, or none (unreadable or empty).
std::optional<Block> ReadRawFile(const std::string& path);
// 7 (mu-law) when the extension is "ulw" in any letter case, else 6 (A-law).
int GetRawFileType(std::string_view path);
// Is the extension "alw" or "ulw" in any letter case (a raw G.711 file by its name)?
bool IsRawFileName(std::string_view path);
void GetDefaultFormat(WAVEFORMATEX& out, int tag);
// "wav", "alw", "ulw", or empty for any other tag.
std::string GetFormatExtension(int tag);
bool IsSupportedPcmFormat(const WAVEFORMATEX& format);
