/*
 * Chooses the tick spacing of a time ruler from a fixed table and words each label as finely as
 * that spacing needs.
 */
#include "view/RulerTicks.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "view/TimeText.h"

namespace {

constexpr std::array<std::uint32_t, 26> kRulerSteps{
    1,     2,     5,      10,     20,     50,      100,     200,     500,
    1000,  2000,  5000,   10000,  15000,  30000,   60000,   120000,  300000,
    600000, 900000, 1800000, 3600000, 7200000, 18000000, 36000000, 72000000};

}  // namespace

std::uint32_t RulerStep(double msPerPixel, int room)
{
    // The table ascends, so the first fit is the finest: at 10 ms a pixel and room 60, 500 gives
    // 50 pixels and 1000 gives 100, so 1000 is returned.
    for (std::uint32_t candidate : kRulerSteps)
        if (candidate / msPerPixel >= room) return candidate;
    return kRulerSteps.back();
}

std::string RulerText(std::uint64_t ms, std::uint32_t step)
{
    const auto clamped = static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, UINT32_MAX));
    if (step >= 100) return TimeTextWithTenths(clamped);
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u.%03u", clamped / 60000, clamped / 1000 % 60, clamped % 1000);
    return text;
}
