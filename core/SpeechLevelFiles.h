#pragma once
// The active speech level of wave files, and wave files scaled to a wanted
// active speech level. Both read the sound piece by piece (decoded from
// A-law or mu-law first), in constant memory.

#include <string>
#include <string_view>

#include "core/Conversions.h"
#include "core/SpeechLevel.h"

// Result codes of normalizing beside the conversion codes it shares.
inline constexpr int LEVEL_NO_SPEECH = 40;
inline constexpr int LEVEL_WOULD_CLIP = 41;
inline constexpr int LEVEL_BAD_LEVEL = 42;   // what was asked for is no level
const char* GetLevelErrorText(int code);   // conversion codes too
// "The sound would clip at -3.0 dBov; the highest level without clipping is
// -4.1 dBov." The highest level is rounded down, so that asking for it works.
std::string ClippingMessage(double wanted, double highest);
// "the highest level without clipping is -4.1 dBov", rounded down as above.
std::string HighestLevelText(double highest);

// Measures the sound of the wave file at `path`: CONV_OK, or
// CONV_SOURCE_MISSING, CONV_BAD_SOURCE_FORMAT (not an accepted wave file),
// CONV_NO_MEMORY (no sound data, or it cannot be read); `why`, when given,
// learns which file failed and the reason.
int MeasureWaveFile(const std::string& path, SpeechLevel& out, FileFailure* why = nullptr);

struct NormalizeRequest {
    bool highest = false;   // the highest level that does not clip
    double level = -26.0;   // dBov, when not `highest`
};

// A level as typed: "-26", "-26.5", "-26dB", "-26 dBov" (any case, blanks
// around), or "max" for the highest level without clipping. The decimal
// point is '.' whatever the locale. False for anything else.
bool ParseNormalizeRequest(std::string_view text, NormalizeRequest& out);

// The highest active level a sound measured as `level` reaches by a gain
// without a clipped sample (only when it has speech and a sample).
double HighestLevel(const SpeechLevel& level);

struct NormalizeResult {
    SpeechLevel before;             // the source
    SpeechLevel after;              // the result as written (valid on CONV_OK)
    double gain = 1.0;              // the factor every sample was multiplied by
    double highestLevel = 0;        // dBov reachable without clipping (when the source has speech)
};

// Scales the sound of the wave file `source` so that its active speech
// level becomes the requested one (measured again on the coded result and
// corrected up to three times, keeping the closest), and writes it coded as
// `targetTag` (0: the source's own) to `target`, or in place when `target`
// is empty. Nothing is written unless the whole result is: the code is
// LEVEL_NO_SPEECH for a sound without active speech, LEVEL_WOULD_CLIP when
// a sample would clip (then `highestLevel` says how far it can go), else
// as ConvertWaveFile (CONV_FILE_IO when the target cannot be written). The
// result's permissions follow `access` as a conversion's do.
int NormalizeWaveFile(const std::string& source, int targetTag, const std::string& target,
                      const NormalizeRequest& request, NormalizeResult& out,
                      ResultAccess access = ResultAccess::LikeSource, FileFailure* why = nullptr);
