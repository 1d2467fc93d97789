#pragma once
// A volume slider reads in percent of its control's range, 0 at the foot and
// 100 at the top, as the user and assistive technologies count a volume.

#include <cstdint>

class wxSlider;

int VolumeSliderPosition(std::int32_t minimum, std::int32_t maximum, std::uint32_t value);
std::uint32_t VolumeSliderValue(std::int32_t minimum, std::int32_t maximum, int position);
// The slider spans 0..100 % and stands at the control's `value`.
void BindVolumeSlider(wxSlider* slider, std::int32_t minimum, std::int32_t maximum, std::uint32_t value);
