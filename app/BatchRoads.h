#pragma once
// The roads every open request takes: convert, export, import, or open the
// file as a document. Knows no window; the batch run and the application's
// OpenDocumentFile both use it.

#include <string>
#include <vector>

#include "app/PelorandCommandLineInfo.h"

enum class OpenRoad {
    OpenDocument,   // no conversion switch: open the file as a document
    Done,           // a road ran (or the file is missing); exitCode was set or kept
};

// What a road tells beside its result code, for the lines of a batch run.
struct RoadReport {
    std::string detail;                  // what failed and where, when the road failed
    std::string notice;                  // of a road that succeeded (a sound lowered so that it does not clip)
    std::vector<std::string> warnings;   // things done as asked that the user may not expect
};

// Runs the road for `path` under the parsed switches; updates `exitCode` as
// the roads say (21 for a missing file, else the conversion's result code).
// `report`, when given, receives what the user should know of the road.
OpenRoad RunOpenRoad(const CPelorandCommandLineInfo& info, const std::string& path,
                     int& exitCode, RoadReport* report = nullptr);
