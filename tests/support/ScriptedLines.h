#pragma once
// Lines for the topologies the tests give a scripted mixer device.

#include <string>
#include <utility>
#include <vector>

#include "platform/mixer/MixerTopology.h"

namespace test_support {

// A line of component `type` whose short and full names are both `name`.
inline MixerLineDesc Line(DWORD id, DWORD type, std::string name, std::vector<MixerControlDesc> controls = {})
{
    MixerLineDesc line;
    line.lineId = id;
    line.componentType = type;
    line.shortName = line.name = std::move(name);
    line.controls = std::move(controls);
    return line;
}

}  // namespace test_support
