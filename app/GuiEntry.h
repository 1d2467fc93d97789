#pragma once
// Hands the parsed command line to the window application (wxWidgets) and
// runs it; returns the process exit code.

#include "app/PelorandCommandLineInfo.h"

int RunGuiApplication(int argc, char** argv, const CPelorandCommandLineInfo& info);
