#pragma once
// The sound server as mixer device 0 (lines and controls: ServerTopology.h).

#include "platform/mixer/MixerDevice.h"

// On the program's one server connection (PULSE_SERVER or the user's default
// server, never spawning one), connected within about 2 s. MMSYSERR_BADDEVICEID
// when deviceId is not 0 or no server answers. When the server goes away
// later, calls fail with MMSYSERR_NODRIVER until one answers again; then the
// device reads it afresh and reports every volume and the input selector as
// changed.
// The input selector's item is Pelorand's own choice (what the recording
// streams record from), kept while the device is open; without a choice it
// shows the server's default input. The server's defaults are never set.
MMRESULT OpenPulseMixerDevice(UINT deviceId, MixerNotice notice, std::unique_ptr<IMixerDevice>& device);
