// Deleting the sound before or after the position: the paused playback
// device's, or the slider's while nothing plays (a place clicked). The cut
// is made by the "snd2" device on the document's current sound and saved
// into a new temporary file that the document adopts as its working copy;
// the file the cut was made on is left as it was.
#include "record/DeleteCommands.h"

#include <algorithm>
#include <string>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "document/EditSteps.h"
#include "document/PelorandDoc.h"
#include "document/UserPrompts.h"
#include "platform/mci/Mci.h"
#include "record/EditMessages.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

namespace {

// Opens "snd2" on `source`, sends `deleteCommand`, saves the rest to `target`.
unsigned long CutAndSave(CPelorandView& view, const std::string& source,
                         const std::string& deleteCommand, const std::string& target)
{
    std::string reply;
    unsigned long error =
        view.SendMci("open " + MciQuotePath(source) + " type waveaudio alias snd2", reply);
    if (error != 0) return error;
    error = view.SendMci(deleteCommand, reply);
    if (error == 0) error = view.SendMci("save snd2 " + MciQuotePath(target), reply);
    if (error != 0) {
        view.SendMci("close snd2", reply);
        return error;
    }
    return view.SendMci("close snd2", reply);
}

}  // namespace

CDeleteCommands::CDeleteCommands(CPelorandView& view) : m_view(view)
{
    Bind(wxEVT_MENU, &CDeleteCommands::OnSoundDeleteBefore, this, ID_SOUND_DELETE_BEFORE);
    Bind(wxEVT_MENU, &CDeleteCommands::OnSoundDeleteAfter, this, ID_SOUND_DELETE_AFTER);
    Bind(wxEVT_UPDATE_UI, &CDeleteCommands::OnUpdateSoundDelete, this, ID_SOUND_DELETE_BEFORE);
    Bind(wxEVT_UPDATE_UI, &CDeleteCommands::OnUpdateSoundDelete, this, ID_SOUND_DELETE_AFTER);
}

// Paused, or at rest: stopped, or no device open and no recording.
bool CDeleteCommands::AtRest()
{
    if (!m_view.CanPlay() || !m_view.CanSave() || m_view.GetLength() == 0) return false;
    const CPelorandDoc* doc = m_view.GetDocument();
    if (!doc || doc->IsRecording()) return false;
    if (m_view.GetOpenDevice() == 0) return true;
    std::string snd;
    m_view.SendMci("status snd mode", snd);
    return snd == MCI_MODE_PAUSED || snd == MCI_MODE_STOPPED;
}

void CDeleteCommands::OnUpdateSoundDelete(wxUpdateUIEvent& event) { event.Enable(AtRest()); }

void CDeleteCommands::OnSoundDeleteBefore(wxCommandEvent&)
{
    DeleteAtPosition(&CDeleteCommands::DeleteBeforePosition, kStepDeleteBefore);
}

void CDeleteCommands::OnSoundDeleteAfter(wxCommandEvent&)
{
    DeleteAtPosition(&CDeleteCommands::DeleteAfterPosition, kStepDeleteAfter);
}

// The steps both delete commands share; only the worker differs.
void CDeleteCommands::DeleteAtPosition(Worker worker, const char* stepName)
{
    if (!AtRest()) return;
    std::string position, mode;
    if (m_view.GetOpenDevice() != 0) m_view.SendMci("status snd mode", mode);
    if (mode == MCI_MODE_PAUSED)
        m_view.SendMci("status snd position", position);
    else
        position = std::to_string(std::max(0, m_view.GetSliderPosition()));
    std::string reply;
    m_view.SendMci("close snd", reply);
    m_view.SetOpenDevice(0);

    CPelorandDoc* doc = m_view.GetDocument();
    if (!doc) return;
    const std::string source = doc->GetWorkPath();
    if (source.empty()) return;
    const std::string target = MakeTempFileName();
    if (target.empty()) return;

    const unsigned long error = (this->*worker)(source, position, target);
    if (error != 0) {
        // The empty or partial target belongs to no one: don't leave it behind.
        files::Delete(target);
        AppMessageBox(kMsgCannotDelete + CPelorandView::GetMciErrorText(error), wxOK | wxICON_ERROR);
        return;
    }

    doc->ReplaceWorkFile(target, stepName);
    m_view.ReloadSoundLength(true);
    doc->SetModifiedFlag(true);
}

unsigned long CDeleteCommands::DeleteBeforePosition(std::string source, std::string position,
                                                    std::string target)
{
    return CutAndSave(m_view, source, "delete snd2 from 0 to " + position, target);
}

unsigned long CDeleteCommands::DeleteAfterPosition(std::string source, std::string position,
                                                   std::string target)
{
    return CutAndSave(m_view, source, "delete snd2 from " + position, target);
}
