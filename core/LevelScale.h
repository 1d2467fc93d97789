#pragma once
// The numbers the level controls show: volumes as percent of a control's
// range, peaks in dB below full scale, and where those stand on a meter's
// scale. Pure functions; the view draws and names what they give.

#include <array>
#include <cstdint>
#include <string>

namespace level_scale {

// A volume control's value in percent of its range (rounded), and back.
int VolumePercent(std::int64_t minimum, std::int64_t maximum, std::int64_t value);
std::int64_t VolumeFromPercent(std::int64_t minimum, std::int64_t maximum, int percent);

// The meter's scale, in dBFS from the top; its foot stands for kMeterFloorDb.
inline constexpr std::array<int, 6> kScaleMarksDb{0, -6, -12, -20, -30, -40};
inline constexpr double kMeterFloorDb = -50.0;
// How long the clip mark stays lit after a peak at full scale.
inline constexpr int kClipHoldMs = 2000;

// A peak of `magnitude` on a meter whose full scale is `fullScale`, in
// dBFS; -infinity for silence.
double PeakDb(std::int64_t magnitude, std::int64_t fullScale);
// True when the peak is a sample at an end of 16 bits (or beyond): the
// highest value a 16-bit sample reaches, either sign, counts.
bool IsFullScale(std::int64_t magnitude, std::int64_t fullScale);
// Where a level stands on the meter: 0 at its foot, 1 at full scale.
double MeterFraction(double db);
// "-12.3 dBFS"; below the meter's foot "below -50 dBFS" (silence too).
std::string PeakText(double db);

}  // namespace level_scale
