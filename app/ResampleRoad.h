#pragma once
// The batch roads' one way to sound files of other kinds and to rate
// conversion (libsndfile and libsoxr, and the codecs and OpenMP runtime
// they bring). The program finds them in a module loaded the first time a
// road needs them (pel_resample_loader), so that a plain G.711 conversion
// starts with the C and C++ libraries alone; the window module and the
// tests have them linked in (pel_resample_linked).

#include <memory>
#include <string>

#include "core/TelephoneCopy.h"

// What the batch roads call of ForeignSound and TelephoneCopy, as one table
// the module hands over.
struct ResampleFunctions {
    bool (*isForeignSound)(const std::string& path);   // libsndfile reads it
    TelephoneCopy* (*newCopy)();
    void (*deleteCopy)(TelephoneCopy* copy);
    int (*measure)(TelephoneCopy& copy, const std::string& source);
    double (*gainDb)(const TelephoneCopy& copy, int tag, bool bandLimit);
    int (*write)(const TelephoneCopy& copy, const std::string& target, int tag, bool bandLimit, int roomFor);
    std::string (*describeLowering)(double gainDb);
};

extern "C" {
using ResampleEntry = const ResampleFunctions* (*)();
}
inline constexpr const char* kResampleEntryName = "PelorandResampleFunctions";

// The table, loaded once (safe from several threads); null when the module
// cannot be loaded, with the reason in `error`.
const ResampleFunctions* ResampleRoad(std::string* error = nullptr);

using TelephoneCopyPtr = std::unique_ptr<TelephoneCopy, void (*)(TelephoneCopy*)>;

inline TelephoneCopyPtr NewTelephoneCopy(const ResampleFunctions& functions)
{
    return TelephoneCopyPtr(functions.newCopy(), functions.deleteCopy);
}
