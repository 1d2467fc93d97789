#pragma once
// The program's loadable modules (the window, the resampling road) sit
// beside it in the build tree and in its library folder once installed.

#include <string>

struct LoadedModule {
    void* handle = nullptr;   // null when not found or not loaded
    bool found = false;       // the file is there (it may still fail to load)
    std::string error;        // why there is no handle
};

// Loads the module named `fileName` (dlopen, never unloaded).
LoadedModule LoadModule(const char* fileName);
