/*
 * Converts control values to percent and back, and peaks to dB, meter position and text. PeakDb's
 * -infinity for silence flows through MeterFraction as 0 and through PeakText as "below".
 */
#include "core/LevelScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace level_scale {

int VolumePercent(std::int64_t minimum, std::int64_t maximum, std::int64_t value)
{
    if (maximum <= minimum) return 0;
    const double share = static_cast<double>(std::clamp(value, minimum, maximum) - minimum) /
                         static_cast<double>(maximum - minimum);
    return static_cast<int>(std::lround(share * 100.0));
}

std::int64_t VolumeFromPercent(std::int64_t minimum, std::int64_t maximum, int percent)
{
    if (maximum <= minimum) return minimum;
    const double share = std::clamp(percent, 0, 100) / 100.0;
    // On a coarse control the round trip is lossy: with 0 to 10, 33 percent gives 3, which reads
    // back as 30.
    return minimum + std::llround(share * static_cast<double>(maximum - minimum));
}

double PeakDb(std::int64_t magnitude, std::int64_t fullScale)
{
    if (magnitude <= 0 || fullScale <= 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(static_cast<double>(magnitude) / static_cast<double>(fullScale));
}

bool IsFullScale(std::int64_t magnitude, std::int64_t fullScale)
{
    // A peak of 32767 of 32768 reads one step below the meter's top.
    constexpr double kHighestSample = 32767.0 / 32768.0;
    // The half step absorbs fractions: for a full scale of 65535 the product is just over 65533,
    // and 65533 still counts.
    return fullScale > 0 && static_cast<double>(magnitude) >= kHighestSample * static_cast<double>(fullScale) - 0.5;
}

double MeterFraction(double db)
{
    // Written negated so that NaN also lands at the foot.
    if (!(db > kMeterFloorDb)) return 0.0;
    return std::min(1.0, 1.0 - db / kMeterFloorDb);
}

std::string PeakText(double db)
{
    char text[32];
    // -49.96 passes this test and prints as "-50.0 dBFS"; levels above 0 print as "0.0 dBFS".
    if (!(db > kMeterFloorDb))
        std::snprintf(text, sizeof text, "below %d dBFS", static_cast<int>(kMeterFloorDb));
    else
        std::snprintf(text, sizeof text, "%.1f dBFS", std::min(0.0, std::round(db * 10.0) / 10.0) + 0.0);
    return text;
}

}  // namespace level_scale
