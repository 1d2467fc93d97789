#pragma once
// What window tests look at inside the view: its controls, the mixer and
// the control ids it bound, its timers. Only tests include this.

#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "view/LevelMeter.h"
#include "view/PelorandView.h"

struct ViewTestAccess {
    static wxSlider* PositionSlider(CPelorandView& view) { return view.m_sliderPosition; }
    static wxSlider* InVolumeSlider(CPelorandView& view) { return view.m_sliderInVolume; }
    static wxSlider* OutVolumeSlider(CPelorandView& view) { return view.m_sliderOutVolume; }
    static wxStaticText* InName(CPelorandView& view) { return view.m_staticInName; }
    static wxStaticText* OutName(CPelorandView& view) { return view.m_staticOutName; }
    static CLevelMeter* InPeak(CPelorandView& view) { return view.m_progressInPeak; }
    static CLevelMeter* OutPeak(CPelorandView& view) { return view.m_progressOutPeak; }
    static wxStaticLine* LeftLine(CPelorandView& view) { return view.m_lineLeft; }
    static wxStaticLine* RightLine(CPelorandView& view) { return view.m_lineRight; }

    static CMixer& Mixer(CPelorandView& view) { return view.m_mixer; }
    static DWORD SourceLine(const CPelorandView& view) { return view.m_nSrcLine; }
    static DWORD InVolumeControl(const CPelorandView& view) { return view.m_nInVolumeCtrl; }
    static DWORD OutVolumeControl(const CPelorandView& view) { return view.m_nOutVolumeCtrl; }
    static DWORD InPeakControl(const CPelorandView& view) { return view.m_nInPeakCtrl; }

    // Timer 1 by its id or by the timer itself.
    static bool PlayTimerRunning(const CPelorandView& view)
    {
        return view.m_nPlayTimer != 0 || view.m_playTimer.IsRunning();
    }
    static bool MeterTimerRunning(const CPelorandView& view) { return view.m_nMeterTimer != 0; }
    static bool RecordingMeters(const CPelorandView& view) { return view.m_recordingMeters; }

    // Stands for a sound server that cannot play.
    static void SetCanPlay(CPelorandView& view, bool canPlay) { view.m_bCanPlay = canPlay; }
};
