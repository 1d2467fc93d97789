// Play, Pause, Stop, Rewind and Auto Rewind, the enabling rules of every
// sound command, and the end-of-play notice.
#include "view/PelorandView.h"

#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/UserPrompts.h"
#include "platform/mci/Mci.h"
#include "platform/mci/MciErrors.h"
#include "res/Resource.h"
#include "view/SoundDevice.h"
#include "view/TimeText.h"
#include "view/ViewHelpers.h"

namespace {

using view_helpers::PlaceAtRest;
using view_helpers::MoveSlider;
using view_helpers::SliderPosition;

const SoundDevice& Snd() { return SoundDevice::Player(); }
const SoundDevice& Sndtemp() { return SoundDevice::Recorder(); }

bool PlayEnabled(CPelorandView& view)
{
    if (!view.CanPlay() || view.GetLength() == 0) return false;
    if (view.GetOpenDevice() == 0) return true;
    const bool playing = Snd().IsPlaying();
    const bool recording = Sndtemp().IsRecording();
    return !playing && !recording;
}

bool PauseEnabled(CPelorandView& view)
{
    return view.CanPlay() && view.GetLength() != 0 && view.GetOpenDevice() != 0 && Snd().IsPlaying();
}

}  // namespace

// Back to the start: the pane says so at once, or a tenth left there by a
// pause in the first second would stay under the same-second rule.
void CPelorandView::ShowStart()
{
    MoveSlider(m_sliderPosition, 0);
    SetPaneText(ID_INDICATOR_POSITION, wxString::FromUTF8(TimeTextWithTenths(0)));
}

void CPelorandView::OnSoundPlay(wxCommandEvent&)
{
    if (!m_bCanPlay || m_nLength == 0) return;
    if (m_nDeviceID != 0 && Snd().IsPaused()) {
        Snd().Resume(this);
        StartPlayTimer();
        return;
    }

    // A device stopped by a seek or Rewind is opened afresh.
    SoundDevice::CloseAll();
    m_nDeviceID = 0;
    const std::string path = GetDocument() ? GetDocument()->GetWorkPath() : std::string();
    if (path.empty()) return;
    const MciOpened opened = Snd().Open(path);
    unsigned long error = opened.error;
    if (error == 0) {
        m_nDeviceID = opened.deviceId;
        Snd().UseMilliseconds();
        // With a selection only the selection plays, from its start to its end.
        auto from = static_cast<std::uint32_t>(SliderPosition(m_sliderPosition));
        std::optional<std::uint32_t> to;
        if (m_waveform && m_waveform->HasSelection()) {
            const auto selection = m_waveform->SelectionMs();
            from = selection.first;
            to = selection.second;
        }
        error = Snd().Play(from, to, this);
    }
    // Without a server nothing would be heard: the user is told, once for
    // this Play.
    if (error == MCIERR_NO_SOUND_SERVER) {
        SoundDevice::CloseAll();
        m_nDeviceID = 0;
        AppMessageBox(wxString::FromUTF8(GetMciErrorText(error)), wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (m_nDeviceID == 0) return;
    StartPlayTimer();
}

void CPelorandView::OnSoundPause(wxCommandEvent&)
{
    if (!m_bCanPlay || m_nLength == 0) return;
    KillPlayTimer();
    if (m_nDeviceID != 0) Snd().Pause();
}

void CPelorandView::OnSoundStop(wxCommandEvent&)
{
    if (!m_bCanPlay) return;
    KillPlayTimer();
    if (m_nDeviceID != 0) {
        if (!Sndtemp().IsRecording()) {
            Snd().Stop();
            Snd().Close();
            m_nDeviceID = 0;
        } else {
            // The recording's own loop sees timer 1 gone, saves and closes.
            Sndtemp().Stop();
            Sndtemp().SeekTo(0);
        }
    }
    ShowStart();
}

void CPelorandView::OnSoundRewind(wxCommandEvent&)
{
    Snd().SeekTo(0);
    ShowStart();
}

void CPelorandView::OnSettingsAutoRewind(wxCommandEvent&)
{
    m_bAutoRewind = !m_bAutoRewind;
    WriteProfileInt(kProfileAutoRewind, m_bAutoRewind ? 1 : 0);
}

// Space: the one key for both, as sound tools have it.
void CPelorandView::OnSoundPlayPause(wxCommandEvent& event)
{
    if (PauseEnabled(*this))
        OnSoundPause(event);
    else if (PlayEnabled(*this))
        OnSoundPlay(event);
}

void CPelorandView::OnUpdateSoundPlay(wxUpdateUIEvent& event) { event.Enable(PlayEnabled(*this)); }

void CPelorandView::OnUpdateSoundPause(wxUpdateUIEvent& event) { event.Enable(PauseEnabled(*this)); }

void CPelorandView::OnUpdateSoundStop(wxUpdateUIEvent& event)
{
    bool enabled = false;
    if (m_bCanPlay && m_nDeviceID != 0) {
        const std::string snd = Snd().ModeText();
        const bool recording = Sndtemp().IsRecording();
        enabled = snd == kMciModePlaying || snd == kMciModePaused || recording;
    }
    event.Enable(enabled);
}

void CPelorandView::OnUpdateSoundRewind(wxUpdateUIEvent& event)
{
    bool enabled = false;
    if (m_bCanPlay && m_nLength != 0) {
        if (m_nDeviceID == 0) {
            enabled = SliderPosition(m_sliderPosition) > 0;
        } else {
            const bool playing = Snd().IsPlaying();
            const bool recording = Sndtemp().IsRecording();
            int position = SliderPosition(m_sliderPosition);
            if (const auto asked = Snd().Position()) {
                position = static_cast<int>(*asked);
                PlaceAtRest(m_sliderPosition, position, playing || recording);
            }
            enabled = !playing && !recording && position > 0;
        }
    }
    event.Enable(enabled);
}

void CPelorandView::OnUpdateSettingsAutoRewind(wxUpdateUIEvent& event)
{
    event.Enable(true);
    event.Check(m_bAutoRewind);
}

void CPelorandView::OnMciNotify(wxThreadEvent& event)
{
    const auto flags = static_cast<unsigned>(event.GetInt());
    const auto deviceId = static_cast<std::uint32_t>(event.GetExtraLong());
    // Notices are posted, so one can arrive after its device was closed and
    // another opened (Stop, then Play at once): it must not end the new one.
    if (m_nDeviceID != 0 && deviceId != m_nDeviceID) return;

    // Only the end of the playing sound reached by itself rewinds; Stop, a
    // seek or "close" cut it short and leave the slider where it is.
    const bool rewind = m_bAutoRewind && (flags & MCI_NOTIFY_SUCCESSFUL) != 0 && m_nDeviceID != 0;
    // The poll moves the slider only by whole pixels: it stands exactly
    // where the play ended before the device goes.
    if (const auto ended = Snd().Position()) MoveSlider(m_sliderPosition, static_cast<int>(*ended));
    Snd().Close();
    if (!Sndtemp().IsOpen()) m_nDeviceID = 0;
    if (rewind) ShowStart();
    if (m_waveform) m_waveform->SyncPosition();   // where the play ended, or back at the start

    if (CMainFrame* frame = GetMainFrame())
        if (wxWindow* toolbar = frame->FindWindow(AFX_IDW_TOOLBAR)) toolbar->Refresh(true);
}

std::string CPelorandView::GetMciErrorText(unsigned long error)
{
    std::string text;
    if (error != 0 && !MciGetErrorString(error, text)) text.clear();
    return text;
}
