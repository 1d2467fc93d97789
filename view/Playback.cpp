// Play, Pause, Stop, Rewind and Auto Rewind, the enabling rules of every
// sound command, and the end-of-play notice.
#include "view/PelorandView.h"

#include "platform/mci/Mci.h"

// Playback follows.
void CPelorandView::OnSoundPlay(wxCommandEvent&) {}
void CPelorandView::OnSoundPause(wxCommandEvent&) {}
void CPelorandView::OnSoundStop(wxCommandEvent&) {}
void CPelorandView::OnSoundRewind(wxCommandEvent&) {}
void CPelorandView::OnSettingsAutoRewind(wxCommandEvent&) {}

// The enabling rules follow.
void CPelorandView::OnUpdateSoundPlay(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateSoundPause(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateSoundStop(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateSoundRewind(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateSettingsAutoRewind(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateSoundRecord(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateSoundDelete(wxUpdateUIEvent& event) { event.Enable(false); }
void CPelorandView::OnUpdateSettingsAudioSource(wxUpdateUIEvent& event) { event.Enable(false); }

// The end-of-play handling follows.
void CPelorandView::OnMciNotify(wxThreadEvent&) {}

std::string CPelorandView::GetMciErrorText(unsigned long error)
{
    std::string text;
    if (error != 0 && !MciGetErrorString(error, text)) text.clear();
    return text;
}
