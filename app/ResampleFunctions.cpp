// The resampling road's table over the linked ForeignSound and
// TelephoneCopy; the module exports the same table.
#include "app/ResampleRoad.h"

#include "core/ForeignSound.h"

namespace {

const ResampleFunctions kLinked{
    [](const std::string& path) { return ProbeForeignSound(path).has_value(); },
    [] { return new TelephoneCopy; },
    [](TelephoneCopy* copy) { delete copy; },
    [](TelephoneCopy& copy, const std::string& source) { return copy.Measure(source); },
    [](const TelephoneCopy& copy, int tag, bool bandLimit) { return copy.GainDb(tag, bandLimit); },
    [](const TelephoneCopy& copy, const std::string& target, int tag, bool bandLimit, int roomFor) {
        return copy.Write(target, tag, bandLimit, roomFor);
    },
    [](double gainDb) { return DescribeLowering(gainDb); },
};

}  // namespace

const ResampleFunctions* ResampleRoad(std::string*)
{
    return &kLinked;
}
