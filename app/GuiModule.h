#pragma once
// The window part is a module of its own (wx and GTK behind it), loaded only
// when a window is needed; this is the one entry the program looks up in it.

#include "app/PelorandCommandLineInfo.h"

extern "C" {
using PelorandGuiEntry = int (*)(int argc, char** argv, const CPelorandCommandLineInfo* info);
}

inline constexpr const char* kGuiEntryName = "PelorandRunGui";

// Exit codes of a window start that cannot show the window; the conversions'
// result codes never use them.
inline constexpr int kExitNoWindowPart = 2;   // the module is missing or will not load
inline constexpr int kExitNoDisplay = 3;      // no display could be opened
