#pragma once
// Trimming the silence before the first and after the last speech of a
// wave file (see SilenceTrim.h), reading it in pieces.

#include <string>

#include "core/Conversions.h"
#include "core/SilenceTrim.h"

// Finds the range to keep of the wave file at `path`: CONV_OK, or
// CONV_SOURCE_MISSING, CONV_BAD_SOURCE_FORMAT (not an accepted wave file),
// CONV_NO_MEMORY (no sound data, or it cannot be read).
int FindWaveFileSilence(const std::string& path, double marginMs, SilenceTrim& out);

// Writes the kept range of the wave file `source`, with a fade at each cut,
// coded as `targetTag` (0: the source's own) to `target`, or in place when
// `target` is empty. A sound without speech is written whole. Where the
// coding stays, every sample outside the fades keeps its bytes. Nothing is
// written unless the whole result is: the codes of FindWaveFileSilence,
// CONV_BAD_TARGET_FORMAT, CONV_FILE_IO when the target cannot be written.
// The result's permissions follow `access` as a conversion's do.
int TrimWaveFile(const std::string& source, int targetTag, const std::string& target, double marginMs,
                 SilenceTrim& out, ResultAccess access = ResultAccess::LikeSource);
