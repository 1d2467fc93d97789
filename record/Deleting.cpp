// Deleting the sound before or after the paused playback position. The cut
// is made by the "snd2" device on the document's current sound and saved
// into a new temporary file that the document adopts as its working copy;
// the file the cut was made on is left as it was.
#include <string>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "document/EditSteps.h"
#include "document/PelorandDoc.h"
#include "document/UserPrompts.h"
#include "platform/mci/Mci.h"
#include "record/EditMessages.h"
#include "view/PelorandView.h"

namespace {

using DeleteWorker = unsigned long (CPelorandView::*)(std::string, std::string, std::string);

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

// The steps both delete commands share; only the worker differs.
void DeleteAtPosition(CPelorandView& view, DeleteWorker worker, const char* stepName)
{
    if (!view.CanPlay() || !view.CanSave() || view.GetLength() == 0 || view.GetOpenDevice() == 0)
        return;
    std::string position;
    view.SendMci("status snd position", position);
    std::string reply;
    view.SendMci("close snd", reply);
    view.SetOpenDevice(0);

    CPelorandDoc* doc = view.GetDocument();
    if (!doc) return;
    const std::string source = doc->GetWorkPath();
    if (source.empty()) return;
    const std::string target = MakeTempFileName();
    if (target.empty()) return;

    const unsigned long error = (view.*worker)(source, position, target);
    if (error != 0) {
        // The empty or partial target belongs to no one: don't leave it behind.
        files::Delete(target);
        AppMessageBox(kMsgCannotDelete + CPelorandView::GetMciErrorText(error), wxOK | wxICON_ERROR);
        return;
    }

    doc->ReplaceWorkFile(target, stepName);
    view.ReloadSoundLength(true);
    doc->SetModifiedFlag(true);
}

}  // namespace

void CPelorandView::OnSoundDeleteBefore(wxCommandEvent&)
{
    DeleteAtPosition(*this, &CPelorandView::DeleteBeforePosition, kStepDeleteBefore);
}

void CPelorandView::OnSoundDeleteAfter(wxCommandEvent&)
{
    DeleteAtPosition(*this, &CPelorandView::DeleteAfterPosition, kStepDeleteAfter);
}

unsigned long CPelorandView::DeleteBeforePosition(std::string source, std::string position,
                                                  std::string target)
{
    return CutAndSave(*this, source, "delete snd2 from 0 to " + position, target);
}

unsigned long CPelorandView::DeleteAfterPosition(std::string source, std::string position,
                                                 std::string target)
{
    return CutAndSave(*this, source, "delete snd2 from " + position, target);
}
