#pragma once
// A run over many files: the sources named, found in folders or listed,
// each taken by the same road a single file takes, on a few threads at
// once. Work is handed out while the sources are still being found, and
// only a bounded number of files are under way at any time, so memory
// stays the same for ten files or a million. Each failing file gets one
// line on standard error; a failing file never stops the others; lines,
// report rows and --level lines come out in the order of the sources.

#include <cstdio>
#include <string>

#include "app/PelorandCommandLineInfo.h"

// The exit code of a run of several files of which at least one failed (or
// broke a limit of the check); a run of one source keeps its own code.
inline constexpr int kExitNotAllFiles = 4;
inline constexpr const char* kExitNotAllFilesText = "Not every file succeeded; see standard error.";

// Is this command line a run over many files (or one with a report, an
// update or a check, which the same road does)?
bool IsManyFileRun(const CPelorandCommandLineInfo& info);

// Runs it; `in` is read for a list named "-", --level lines go to `out`.
int RunManyFiles(const CPelorandCommandLineInfo& info, const std::string& program, std::FILE* in,
                 std::FILE* out, std::FILE* err);

// One line on `err` about one file: "PROGRAM: FILE: text".
void PrintFileLine(std::FILE* err, const std::string& program, const std::string& file, const std::string& text);
