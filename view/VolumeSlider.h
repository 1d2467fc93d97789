#pragma once
// A volume slider reads in percent of its control's range, 0 at the foot and
// 100 at the top, as the user and assistive technologies count a volume.

#include "platform/mixer/Mixer.h"

class wxSlider;

int VolumeSliderPosition(LONG minimum, LONG maximum, DWORD value);
DWORD VolumeSliderValue(LONG minimum, LONG maximum, int position);
// The slider spans 0..100 % and stands at the control's `value`.
void BindVolumeSlider(wxSlider* slider, LONG minimum, LONG maximum, DWORD value);
