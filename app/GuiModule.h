#pragma once
// The window part is a module of its own (wx and GTK behind it), loaded only
// when a window is needed; this is the one entry the program looks up in it.

#include "app/PelorandCommandLineInfo.h"

extern "C" {
using PelorandGuiEntry = int (*)(int argc, char** argv, const CPelorandCommandLineInfo* info);
}

inline constexpr const char* kGuiEntryName = "PelorandRunGui";
