#pragma once
// The --level road: one line for every file named, with its active speech
// level, activity, long-term level and peak.

#include <cstdio>
#include <string>
#include <vector>

#include "core/SpeechLevel.h"

// "NAME: active speech level -25.0 dBov, activity 90.0 %, long-term level
// -25.5 dBov, peak -1.0 dBov" ("no active speech" in place of the level).
std::string FormatLevelLine(const std::string& name, const SpeechLevel& level);

// Measures every file in order: its line on `out`, or "PROGRAM: NAME: why" on
// `err`. Returns 0, or the result code of the first file that failed
// (CONV_NO_SOURCE when no file is named).
int RunLevelRoad(const std::vector<std::string>& files, const std::string& program, std::FILE* out,
                 std::FILE* err);
