// Temporary stand-in until the window application lands.
#include <cstdio>

#include "app/GuiEntry.h"

int RunGuiApplication(int, char**, const CPelorandCommandLineInfo&)
{
    std::puts("usage: pelorand [source [target]] [/import | /export | /format:alaw|ulaw|pcm]");
    return 0;
}
