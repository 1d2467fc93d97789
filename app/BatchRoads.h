#pragma once
// The roads every open request takes: convert, export, import, or open the
// file as a document. Knows no window; the batch run and the application's
// OpenDocumentFile both use it. The roads print nothing and keep no state,
// so a run over many files calls them on several threads at once.

#include <string>
#include <vector>

#include "app/FileOutcome.h"
#include "app/PelorandCommandLineInfo.h"

enum class OpenRoad {
    OpenDocument,   // no conversion switch: open the file as a document
    Done,           // a road ran (or the file is missing); exitCode was set or kept
};

// What a road tells beside its result code, for the lines of a batch run.
using RoadReport = FileOutcome;

// Runs the road for `path` under the parsed switches; updates `exitCode` as
// the roads say (21 for a missing file, else the conversion's result code).
// `report`, when given, receives what the user should know of the road.
OpenRoad RunOpenRoad(const CPelorandCommandLineInfo& info, const std::string& path,
                     int& exitCode, RoadReport* report = nullptr);

// A conversion switch is given: files take a road instead of opening.
bool TakesARoad(const CPelorandCommandLineInfo& info);

// The road of one source with `target` in place of the command line's
// TARGET (empty: in place, or beside the source with the road's extension).
// Fills `out` (source, target, code and what the road tells) and returns
// the result code.
int RunFileRoad(const CPelorandCommandLineInfo& info, const std::string& path, const std::string& target,
                FileOutcome& out);

// A wave file whose header's size said nothing is read to the end of the
// file: a warning for `out`, once.
void WarnOfSizeReadToEnd(const std::string& path, FileOutcome& out);

// The target of `path` when results go into `folder` under the name
// `relative` (the source's path below the folder it was found in), with the
// road's extension.
std::string TargetUnder(const CPelorandCommandLineInfo& info, const std::string& path, const std::string& folder,
                        const std::string& relative);

// The file the road writes for `path` with `target` (as RunFileRoad takes
// it): the source itself in place; empty when the road cannot tell yet.
std::string WrittenTarget(const CPelorandCommandLineInfo& info, const std::string& path, const std::string& target);
