#pragma once
// Edits wait while the sound plays or is recorded.

#include <string>

#include "view/PelorandView.h"

inline bool SoundPlaysOrRecords(CPelorandView& view)
{
    std::string snd, sndtemp;
    view.SendMci("status snd mode", snd);
    view.SendMci("status sndtemp mode", sndtemp);
    return snd == MCI_MODE_PLAYING || sndtemp == MCI_MODE_RECORDING;
}
