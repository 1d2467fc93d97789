// Choosing the recording input: the Audio Source command.
#include "view/PelorandView.h"

#include <algorithm>

#include "document/Profile.h"
#include "document/UserPrompts.h"
#include "record/AudioSourceDlg.h"

// The dialog itself switches the mixer's input on OK; this handler then carries the choice into
// the view and the profile. Cancel, or a mixer with no recording destination, returns before
// anything is changed.
void CPelorandView::OnSettingsAudioSource(wxCommandEvent&)
{
    MIXERLINEA recording{};
    if (!m_mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &recording)) return;

    CAudioSourceDlg dialog(&m_mixer);
    dialog.m_nDestination = static_cast<int>(recording.dwDestination);
    dialog.m_nSelectedLine = m_nSrcLine;
    if (Prompts().RunModal(dialog) != wxID_OK) return;

    m_nSrcLine = dialog.m_nSelectedLine;
    m_bFollowDefaultInput = false;   // a choice from here on
    WriteProfileInt(PROFILE_SRC_LINE, static_cast<int>(m_nSrcLine));

    // Rebind the recording column; a control the new line lacks stays bound
    // to the line before, and enabled states are left as they are.
    MIXERCONTROLA control{};
    if (m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) {
        if (m_staticInName) m_staticInName->SetLabelText(dialog.m_strSourceName);
        m_nInVolumeMin = static_cast<LONG>(control.Bounds.dwMinimum);
        m_nInVolumeMax = static_cast<LONG>(control.Bounds.dwMaximum);
        m_nInVolumeCtrl = control.dwControlID;
        DWORD value = 0;
        // An unreadable volume is shown as 0.
        if (!m_mixer.GetControlValue(m_nInVolumeCtrl, &value)) value = 0;
        if (m_sliderInVolume) {
            m_sliderInVolume->SetRange(static_cast<int>(m_nInVolumeMin), static_cast<int>(m_nInVolumeMax));
            // The slider runs backwards: with bounds 0 to 65535, full volume sits at position 0
            // and silence at 65535. The range is set first so that the position falls within the
            // new one.
            m_sliderInVolume->SetValue(static_cast<int>(m_nInVolumeMax - static_cast<LONG>(value)));
            // About six steps: 65535 / 6 gives a tick every 10922. A range below 6 would divide to
            // 0, hence the minimum of 1.
            m_sliderInVolume->SetTickFreq(std::max(1, static_cast<int>((m_nInVolumeMax - m_nInVolumeMin) / 6)));
            m_sliderInVolume->Refresh();
        }
    }
    if (m_mixer.GetLineControl(m_nSrcLine, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control)) {
        m_nInPeakMax = control.Bounds.lMaximum;
        m_nInPeakCtrl = control.dwControlID;
        // The bar shows only the positive half of the signed peak range, so its maximum is held
        // between 0 and 32767.
        if (m_progressInPeak) m_progressInPeak->SetRange(std::clamp<LONG>(m_nInPeakMax, 0, 0x7FFF));
    }
}
