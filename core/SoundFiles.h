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
// Writes a complete wave file of the tag's standard format; the tag, or 0
// (also, without touching the file, for data too long for a wave file).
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
