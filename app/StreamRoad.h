#pragma once
// "-" as SOURCE or TARGET of a single-file road: the sound comes from
// standard input or goes to standard output, so the program fits pipes,
// ssh and streaming job systems. Both ends pass through private temporary
// files (a wave file's header is written last, so it cannot be streamed
// out as it is made), removed whatever happens.

#include <cstdio>
#include <string>

#include "app/PelorandCommandLineInfo.h"

inline constexpr const char* kStandardStream = "-";

// Does the command line name standard input or output as a file?
bool UsesStandardStreams(const CPelorandCommandLineInfo& info);

// Runs the road with "-" read from `in` and written to `out`; the result
// code, with the line on `err` when it fails.
int RunStreamRoad(const CPelorandCommandLineInfo& info, const std::string& program, std::FILE* in, std::FILE* out,
                  std::FILE* err);
