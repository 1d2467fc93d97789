// The volume sliders and peak meters over the view's mixer.
//
// A volume slider reads in percent of its control's range, full volume at
// the top, as the user and assistive technologies count it; the mixer's
// values are converted both ways. Meters show the magnitude of the peak
// control's signed 16-bit value, on a scale in dBFS (view/LevelMeter.h).
#include "view/PelorandView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <wx/toplevel.h>

#include "core/LevelScale.h"
#include "res/Resource.h"
#include "view/LevelMeter.h"
#include "view/ViewEvents.h"
#include "view/VolumeSlider.h"

namespace {

wxString MixerText(const char* text) { return wxString::FromUTF8(text); }

// A peak control's value as the meter shows it: the low 16 bits read as
// signed, without sign, and never beyond the meter's range.
int MeterPosition(std::uint32_t value, int range)
{
    const int peak = std::abs(static_cast<int>(static_cast<std::int16_t>(value & 0xFFFF)));
    return std::min(peak, range);
}

// The sliders show the thumb alone, as a trackbar does.
#ifdef __WXGTK3__
struct CSliderStyling : wxSlider {
    using wxSlider::GTKApplyCssStyle;
};
#endif

void HideSliderFill(wxSlider* slider)
{
#ifdef __WXGTK3__
    static const wxString styled = "volumeSlider";   // once per slider: each call adds a style
    if (slider->GetName() == styled) return;
    slider->SetName(styled);
    const auto applyCss = static_cast<void (wxWindowGTK::*)(const char*)>(&CSliderStyling::GTKApplyCssStyle);
    (slider->*applyCss)("highlight { background: none; border-color: transparent; box-shadow: none; }");
#else
    (void)slider;
#endif
}

void PlaceSlider(wxSlider* slider, int position)
{
    slider->SetValue(position);
    slider->Refresh();   // GTK may otherwise leave the thumb drawn where it was
}

}  // namespace

int VolumeSliderPosition(std::int32_t minimum, std::int32_t maximum, std::uint32_t value)
{
    return level_scale::VolumePercent(minimum, maximum, value);
}

std::uint32_t VolumeSliderValue(std::int32_t minimum, std::int32_t maximum, int position)
{
    return static_cast<std::uint32_t>(level_scale::VolumeFromPercent(minimum, maximum, position));
}

void BindVolumeSlider(wxSlider* slider, std::int32_t minimum, std::int32_t maximum, std::uint32_t value)
{
    slider->SetRange(0, 100);
    slider->SetTickFreq(100 / 6);
    PlaceSlider(slider, VolumeSliderPosition(minimum, maximum, value));
}

namespace {

// The meter draws only what a new value changes, and restarts its clip
// mark's hold at every peak at full scale, the same one again too.
void ShowPeak(CLevelMeter* meter, int position) { meter->SetValue(position); }

void BindPeakMeter(CLevelMeter* meter, std::int32_t maximum)
{
    meter->SetRange(std::clamp<std::int32_t>(maximum, 0, 0x7FFF));
    meter->SetValue(0);
}

}  // namespace

// Binds both columns to the mixer; runs at every initial update.
void CPelorandView::SetupLevelControls()
{
    if (!m_sliderInVolume || !m_sliderOutVolume || !m_progressInPeak || !m_progressOutPeak ||
        !m_staticInName || !m_staticOutName)
        return;
    HideSliderFill(m_sliderInVolume);
    HideSliderFill(m_sliderOutVolume);

    m_mixer.Open(0, *this);
    if (!m_mixer.IsOpen()) {
        m_sliderInVolume->Disable();
        m_sliderOutVolume->Disable();
        return;
    }

    // The meters follow the main window's activation (and a recording).
    if (wxWindow* frame = GetFrame()) {
        frame->Unbind(wxEVT_ACTIVATE, &CPelorandView::OnFrameActivate, this);
        frame->Bind(wxEVT_ACTIVATE, &CPelorandView::OnFrameActivate, this);
        if (auto* window = dynamic_cast<wxTopLevelWindow*>(frame)) m_frameActive = window->IsActive();
    }
    UpdateMetering();

    // Without a stored choice the recording line is the server's default
    // input, followed when the desktop's settings change it; a stored choice
    // is Pelorand's own, made again on this mixer.
    if (m_nSrcLine == kNoMixerId || m_followDefaultInput) {
        m_followDefaultInput = true;
        m_nSrcLine = DefaultInputLine();   // not stored: only a choice is
    } else {
        SelectStoredInput();
    }

    MIXERCONTROLA control{};
    if (m_nSrcLine != kNoMixerId &&
        m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) {
        SetupInVolume(control);
    } else {
        m_sliderInVolume->Disable();
    }

    if (m_mixer.GetSourceLineControl(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                     MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) {
        m_nOutVolumeCtrl = control.dwControlID;
        m_nOutVolumeMin = static_cast<std::int32_t>(control.Bounds.dwMinimum);
        m_nOutVolumeMax = static_cast<std::int32_t>(control.Bounds.dwMaximum);
        m_sliderOutVolume->Enable();
        std::uint32_t value = 0;
        if (!m_mixer.GetControlValue(m_nOutVolumeCtrl, &value)) value = 0;
        BindVolumeSlider(m_sliderOutVolume, m_nOutVolumeMin, m_nOutVolumeMax, value);
        m_staticOutName->SetLabelText(MixerText(control.szShortName));
    } else {
        m_sliderOutVolume->Disable();
    }

    if (m_nSrcLine != kNoMixerId &&
        m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control)) {
        m_nInPeakCtrl = control.dwControlID;
        m_nInPeakMax = control.Bounds.lMaximum;
        BindPeakMeter(m_progressInPeak, m_nInPeakMax);
    } else {
        m_progressInPeak->Disable();
    }

    if (m_mixer.GetSourceLineControl(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                     MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control)) {
        m_nOutPeakCtrl = control.dwControlID;
        m_nOutPeakMax = control.Bounds.lMaximum;
        BindPeakMeter(m_progressOutPeak, m_nOutPeakMax);
    } else {
        m_progressOutPeak->Disable();
    }

    StartMeterTimer();
}

// Binds the recording column to the source's volume control.
void CPelorandView::SetupInVolume(const MIXERCONTROLA& control)
{
    m_nInVolumeCtrl = control.dwControlID;
    m_nInVolumeMin = static_cast<std::int32_t>(control.Bounds.dwMinimum);
    m_nInVolumeMax = static_cast<std::int32_t>(control.Bounds.dwMaximum);
    std::uint32_t value = 0;
    if (!m_mixer.GetControlValue(m_nInVolumeCtrl, &value)) value = 0;
    BindVolumeSlider(m_sliderInVolume, m_nInVolumeMin, m_nInVolumeMax, value);

    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    if (m_nSrcLine != kNoMixerId && m_mixer.GetLineInfoByID(m_nSrcLine, &line))
        m_staticInName->SetLabelText(MixerText(line.szName));
    else
        m_staticInName->SetLabelText(MixerText(control.szShortName));
}

bool CPelorandView::FindRecordingSelector(MIXERCONTROLA& selector)
{
    MIXERLINEA recording{};
    return m_mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &recording) &&
           m_mixer.FindInputSelector(recording.dwLineID, &selector) && selector.cMultipleItems > 0;
}

// The line of the input selector's item (the server's default input while
// nothing is chosen); without a selector, the microphone.
std::uint32_t CPelorandView::DefaultInputLine()
{
    MIXERCONTROLA selector{};
    if (FindRecordingSelector(selector)) {
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(selector.cMultipleItems);
        std::vector<std::uint32_t> values(selector.cMultipleItems);
        if (m_mixer.GetListText(selector.dwControlID, items.data(), selector.cMultipleItems) &&
            m_mixer.GetItemValues(selector.dwControlID, values.data(), selector.cMultipleItems))
            for (std::uint32_t i = 0; i < selector.cMultipleItems; ++i)
                if (values[i]) return items[i].dwParam1;
    }
    MIXERLINEA recording{};
    MIXERLINEA microphone{};
    if (m_mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &recording) &&
        m_mixer.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &microphone, recording.dwDestination))
        return microphone.dwLineID;
    return kNoMixerId;
}

// Record from the stored line: select its item in the input selector (a
// line that is gone selects nothing).
void CPelorandView::SelectStoredInput()
{
    MIXERCONTROLA selector{};
    if (!FindRecordingSelector(selector)) return;
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(selector.cMultipleItems);
    m_mixer.GetListText(selector.dwControlID, items.data(), selector.cMultipleItems);
    for (std::uint32_t i = selector.cMultipleItems; i-- > 0;) {
        if (items[i].dwParam1 == m_nSrcLine) {
            m_mixer.SelectInput(selector, i);
            return;
        }
    }
}

// The default input changed: the recording column shows the new one.
void CPelorandView::FollowDefaultInput()
{
    const std::uint32_t line = DefaultInputLine();
    if (line == kNoMixerId || line == m_nSrcLine) return;
    m_nSrcLine = line;
    MIXERCONTROLA control{};
    if (m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) {
        m_sliderInVolume->Enable();
        SetupInVolume(control);
    }
    if (m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control)) {
        m_nInPeakCtrl = control.dwControlID;
        m_nInPeakMax = control.Bounds.lMaximum;
        m_progressInPeak->Enable();
        BindPeakMeter(m_progressInPeak, m_nInPeakMax);
    }
}

// A control the new line lacks stays bound to the line before, and enabled
// states are left as they are.
void CPelorandView::UseChosenSource(std::uint32_t line, const wxString& name)
{
    m_nSrcLine = line;
    m_followDefaultInput = false;   // a choice from here on
    MIXERCONTROLA control{};
    if (m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) {
        if (m_staticInName) m_staticInName->SetLabelText(name);
        m_nInVolumeMin = static_cast<std::int32_t>(control.Bounds.dwMinimum);
        m_nInVolumeMax = static_cast<std::int32_t>(control.Bounds.dwMaximum);
        m_nInVolumeCtrl = control.dwControlID;
        std::uint32_t value = 0;
        if (!m_mixer.GetControlValue(m_nInVolumeCtrl, &value)) value = 0;
        if (m_sliderInVolume) BindVolumeSlider(m_sliderInVolume, m_nInVolumeMin, m_nInVolumeMax, value);
    }
    if (m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control)) {
        m_nInPeakMax = control.Bounds.lMaximum;
        m_nInPeakCtrl = control.dwControlID;
        if (m_progressInPeak) m_progressInPeak->SetRange(std::clamp<std::int32_t>(m_nInPeakMax, 0, 0x7FFF));
    }
}

// A volume slider moved: the mixer layer throttles the writes of a drag.
void CPelorandView::OnVScroll(wxScrollEvent& event)
{
    if (event.GetId() == IDC_SLIDER_IN_VOLUME && m_sliderInVolume && m_nInVolumeCtrl != kNoMixerId)
        m_mixer.SetControlValue(m_nInVolumeCtrl,
                                VolumeSliderValue(m_nInVolumeMin, m_nInVolumeMax, m_sliderInVolume->GetValue()));
    else if (event.GetId() == IDC_SLIDER_OUT_VOLUME && m_sliderOutVolume && m_nOutVolumeCtrl != kNoMixerId)
        m_mixer.SetControlValue(m_nOutVolumeCtrl,
                                VolumeSliderValue(m_nOutVolumeMin, m_nOutVolumeMax, m_sliderOutVolume->GetValue()));
    event.Skip();
}

// A control changed, here or elsewhere (the desktop's sound settings, another
// program): the slider follows.
void CPelorandView::OnMixerControlChange(wxThreadEvent& event)
{
    const auto controlId = static_cast<std::uint32_t>(event.GetExtraLong());
    MIXERCONTROLA selector{};
    if (m_followDefaultInput && m_sliderInVolume && m_progressInPeak && FindRecordingSelector(selector) &&
        controlId == selector.dwControlID) {
        FollowDefaultInput();
        return;
    }
    wxSlider* slider = nullptr;
    std::int32_t minimum = 0, maximum = 0;
    if (controlId == m_nInVolumeCtrl) {
        slider = m_sliderInVolume;
        minimum = m_nInVolumeMin;
        maximum = m_nInVolumeMax;
    } else if (controlId == m_nOutVolumeCtrl) {
        slider = m_sliderOutVolume;
        minimum = m_nOutVolumeMin;
        maximum = m_nOutVolumeMax;
    }
    if (!slider) return;
    std::uint32_t value = 0;
    if (!m_mixer.GetControlValue(controlId, &value)) value = 0;
    // A percent of the slider's own comes back rounded: the thumb stays.
    const int position = VolumeSliderPosition(minimum, maximum, value);
    if (slider->GetValue() != position) PlaceSlider(slider, position);
}

// The tick of timer 2.
void CPelorandView::UpdatePeakMeters()
{
    if (!m_mixer.IsOpen()) return;
    std::uint32_t value = 0;
    if (m_progressInPeak && m_nInPeakCtrl != kNoMixerId && m_mixer.GetControlValue(m_nInPeakCtrl, &value))
        ShowPeak(m_progressInPeak, MeterPosition(value, m_progressInPeak->GetRange()));
    if (m_progressOutPeak && m_nOutPeakCtrl != kNoMixerId && m_mixer.GetControlValue(m_nOutPeakCtrl, &value))
        ShowPeak(m_progressOutPeak, MeterPosition(value, m_progressOutPeak->GetRange()));
}

void CPelorandView::SetRecordingMeters(bool recording)
{
    m_recordingMeters = recording;
    UpdateMetering();
}

// Live meters hold the inputs open on the sound server, which desktops show
// as in use: only while someone looks at them or a recording runs.
void CPelorandView::UpdateMetering()
{
    if (m_mixer.IsOpen()) m_mixer.SetMetering(m_frameActive || m_recordingMeters ? true : false);
}

void CPelorandView::OnFrameActivate(wxActivateEvent& event)
{
    m_frameActive = event.GetActive();
    UpdateMetering();
    event.Skip();
}
