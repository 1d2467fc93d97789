#pragma once
// The roads every open request takes: convert, export, import, or open the
// file as a document. Knows no window; the batch run and the application's
// OpenDocumentFile both use it.

#include <string>

#include "app/PelorandCommandLineInfo.h"

enum class OpenRoad {
    OpenDocument,   // no conversion switch: open the file as a document
    Done,           // a road ran (or the file is missing); exitCode was set or kept
};

// Runs the road for `path` under the parsed switches; updates `exitCode` as
// the roads say (21 for a missing file, else the conversion's result code).
// `notice`, when given, receives what the user should know of a road that
// succeeded (a sound lowered so that it does not clip) or, for a failure,
// words that say more than the code's text (a source without sound); else
// it is emptied.
OpenRoad RunOpenRoad(const CPelorandCommandLineInfo& info, const std::string& path,
                     int& exitCode, std::string* notice = nullptr);
