#pragma once
// Whole-file conversions with their result codes, empty wave files,
// temporary file names and the messages of the result codes.

#include <string>

#include "core/FileFailure.h"
#include "core/SoundFormat.h"

inline constexpr int CONV_OK = 0;
inline constexpr int CONV_NO_SOURCE = 1;
inline constexpr int CONV_NO_MEMORY = 11;
inline constexpr int CONV_FILE_IO = 20;
inline constexpr int CONV_SOURCE_MISSING = 21;
inline constexpr int CONV_READ_FAILED = 23;
inline constexpr int CONV_WRITE_FAILED = 24;
inline constexpr int CONV_BAD_SOURCE_FORMAT = 31;
inline constexpr int CONV_BAD_TARGET_FORMAT = 32;
inline constexpr int CONV_BAD_SOURCE_TYPE = 33;
inline constexpr int CONV_BAD_TARGET_TYPE = 34;
inline constexpr int CONV_SAME_FORMAT = 35;

// Who may read a conversion's result. A file it replaces always keeps its
// own permissions and owner; a new one gets the source's permissions less
// the umask (LikeSource: the user's own files, as a copy would) or a new
// file's (LikeTarget: from a scratch file made for the user). Private: only
// the user, whatever was there (a working copy in the temporary folder).
enum class ResultAccess { LikeSource, Private, LikeTarget };

// `why`, when given, learns which file a failed conversion could not read
// or write, and the reason.

// Converts the wave file `source` to the tag of `targetFormat`, writing
// `target`, or converting in place when `target` is empty.
int ConvertWaveFile(const std::string& source, const WAVEFORMATEX& targetFormat,
                    const std::string& target, ResultAccess access = ResultAccess::LikeSource,
                    FileFailure* why = nullptr);
// Raw G.711 file (law `tag`, 6 or 7) to a wave file. Import and export
// write their target through a ReplacementFile: a failure leaves an
// existing target untouched; the result keeps the replaced file's
// permissions and owner (a new file's permissions where there was none).
int ImportRawFile(const std::string& source, int tag, const std::string& target,
                  FileFailure* why = nullptr);
// The data chunk of a wave file, bit-reversed, as a raw file.
int ExportRawFile(const std::string& source, const std::string& target, FileFailure* why = nullptr);
// A wave file of the tag's standard format with no sound (58 bytes).
int CreateEmptyWaveFile(const std::string& path, int tag);
// A new, empty file named "Pel..." in the temporary folder; empty on failure.
std::string MakeTempFileName();
const char* GetConvertErrorText(int code);
