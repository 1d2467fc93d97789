#pragma once
// The sound server as mixer device 0 (lines and controls: ServerTopology.h).

#include "platform/mixer/MixerDevice.h"

// Connects to the sound server (PULSE_SERVER or the user's default server,
// never spawning one) within about 2 s. MMSYSERR_BADDEVICEID when deviceId is
// not 0 or no server answers.
MMRESULT OpenPulseMixerDevice(UINT deviceId, MixerNotice notice, std::unique_ptr<IMixerDevice>& device);
