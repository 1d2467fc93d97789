/*
 * Looks for a module beside the running executable, then in the library folder relative to it, and
 * opens the first file that exists. The result carries a handle or the reason there is none.
 */
#include "app/ModuleFiles.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#ifndef PELORAND_MODULE_DIR_FROM_BIN
#define PELORAND_MODULE_DIR_FROM_BIN "../lib/pelorand"
#endif

namespace {

std::filesystem::path ExecutableFolder()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the search starts from the current working directory.
    return ec ? std::filesystem::path(".") : self.parent_path();
}

}  // namespace

LoadedModule LoadModule(const char* fileName)
{
    LoadedModule loaded;
    const auto folder = ExecutableFolder();
    for (const auto& candidate : {folder / fileName, folder / PELORAND_MODULE_DIR_FROM_BIN / fileName}) {
        if (!std::filesystem::exists(candidate))
            continue;
        // Never unloaded: the toolkit keeps state until the process ends.
        loaded.found = true;
        loaded.handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!loaded.handle) {
            // dlerror clears its message once read, so it is called once and kept.
            const char* why = dlerror();
            loaded.error = why ? why : candidate.string() + " will not load";
        }
        return loaded;
    }
    loaded.error = std::string(fileName) + " not found";
    return loaded;
}
