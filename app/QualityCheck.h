#pragma once
// The quality check of a prompt: the limits of --check that a measured
// source breaks, each said with the figure and by how much.

#include <string>
#include <vector>

#include "app/FileOutcome.h"
#include "app/PelorandCommandLineInfo.h"

inline constexpr const char* kLimitsBroken = "Limits broken.";

// Whether the check needs the leading and trailing silence measured.
bool CheckNeedsSilence(const CPelorandCommandLineInfo& info);

// "coding A-law, expected mu-law", "peak -0.50 dBov is 0.50 dB above -1.00 dBov", ...
// for every limit of `info` that `measured` (its coding, rate, channels,
// level and silence filled in) breaks; empty when it passes.
std::vector<std::string> BrokenLimits(const CPelorandCommandLineInfo& info, const FileOutcome& measured);
