// The exported entry of the resampling module.
#include "app/ResampleRoad.h"

#include <type_traits>

extern "C" __attribute__((visibility("default")))
const ResampleFunctions* PelorandResampleFunctions()
{
    return ResampleRoad();
}

static_assert(std::is_same_v<decltype(&PelorandResampleFunctions), ResampleEntry>);
