#pragma once
// Edits wait while the sound plays or is recorded.

#include "view/PelorandView.h"
#include "view/SoundDevice.h"

inline bool SoundPlaysOrRecords(CPelorandView&) { return SoundDevice::SoundInUse(); }
