// The exported entry of the window module.
#include "app/GuiEntry.h"
#include "app/GuiModule.h"

#include <type_traits>

extern "C" __attribute__((visibility("default")))
int PelorandRunGui(int argc, char** argv, const CPelorandCommandLineInfo* info)
{
    return RunGuiApplication(argc, argv, *info);
}

static_assert(std::is_same_v<decltype(&PelorandRunGui), PelorandGuiEntry>);
