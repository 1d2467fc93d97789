// Choosing the recording input: the Audio Source command.
#include "record/AudioSourceCommand.h"

#include <string>

#include "document/Profile.h"
#include "document/UserPrompts.h"
#include "record/AudioSourceDlg.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

// Binds the Audio Source menu item and its enabling rule to this object. Choosing it finds the
// recording destination, runs the dialog on the view's mixer, and on OK stores the line id in the
// profile before passing line and name to the view.
CAudioSourceCommand::CAudioSourceCommand(CPelorandView& view) : m_view(view)
{
    Bind(wxEVT_MENU, &CAudioSourceCommand::OnSettingsAudioSource, this, ID_SETTINGS_AUDIO_SOURCE);
    Bind(wxEVT_UPDATE_UI, &CAudioSourceCommand::OnUpdateSettingsAudioSource, this, ID_SETTINGS_AUDIO_SOURCE);
}

void CAudioSourceCommand::OnUpdateSettingsAudioSource(wxUpdateUIEvent& event)
{
    event.Enable(m_view.CanPlay() && !SoundDevice::Recorder().IsRecording());
}

void CAudioSourceCommand::OnSettingsAudioSource(wxCommandEvent&)
{
    CMixer& mixer = m_view.GetMixer();
    MIXERLINEA recording{};
    // Without a wave-in destination the command ends here, before any dialog opens.
    if (!mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &recording)) return;

    CAudioSourceDlg dialog(&mixer);
    dialog.m_nDestination = static_cast<int>(recording.dwDestination);
    dialog.m_nSelectedLine = m_view.GetSourceLine();
    // Cancel leaves the profile and the view's source untouched.
    if (Prompts().RunModal(dialog) != wxID_OK) return;

    WriteProfileInt(kProfileSrcLine, static_cast<int>(dialog.m_nSelectedLine));
    m_view.UseChosenSource(dialog.m_nSelectedLine, dialog.m_strSourceName);
}
