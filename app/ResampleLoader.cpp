// The program's resampling road: the module that links libsndfile and
// libsoxr, loaded on first use and kept for the rest of the run.
#include "app/ResampleRoad.h"

#include <dlfcn.h>

#include "app/ModuleFiles.h"

namespace {

struct Loaded {
    const ResampleFunctions* functions = nullptr;
    std::string error;
};

Loaded Load()
{
    Loaded loaded;
    const LoadedModule module = LoadModule(PELORAND_RESAMPLE_MODULE);
    loaded.error = module.error;
    if (!module.handle)
        return loaded;
    if (auto entry = reinterpret_cast<ResampleEntry>(dlsym(module.handle, kResampleEntryName)))
        loaded.functions = entry();
    else
        loaded.error = PELORAND_RESAMPLE_MODULE ": no entry";
    return loaded;
}

}  // namespace

const ResampleFunctions* ResampleRoad(std::string* error)
{
    static const Loaded loaded = Load();
    if (!loaded.functions && error)
        *error = "cannot load the resampling module: " + loaded.error;
    return loaded.functions;
}
