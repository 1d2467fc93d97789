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

using Cut = unsigned long (SoundDevice::*)(std::string_view) const;

// Opens "snd2" on `source`, cuts at `position`, saves the rest to `target`.
unsigned long CutAndSave(const std::string& source, Cut cut, const std::string& position,
                         const std::string& target)
{
    const SoundDevice& snd2 = SoundDevice::Cutter();
    unsigned long error = snd2.Open(source).error;
    if (error != 0) return error;
    error = (snd2.*cut)(position);
    if (error == 0) error = snd2.Save(target);
    if (error != 0) {
        snd2.Close();
        return error;
    }
    return snd2.Close();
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
    const std::string snd = SoundDevice::Player().ModeText();
    return snd == kMciModePaused || snd == kMciModeStopped;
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
    const bool paused = m_view.GetOpenDevice() != 0 && SoundDevice::Player().IsPaused();
    const std::string position = paused ? SoundDevice::Player().PositionText()
                                        : std::to_string(std::max(0, m_view.GetSliderPosition()));
    SoundDevice::Player().Close();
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
    return CutAndSave(source, &SoundDevice::DeleteBefore, position, target);
}

unsigned long CDeleteCommands::DeleteAfterPosition(std::string source, std::string position,
                                                   std::string target)
{
    return CutAndSave(source, &SoundDevice::DeleteAfter, position, target);
}
