// Edit > Undo and Redo of the sound edits. Like the edits themselves they
// wait while the sound plays or is recorded; a paused or stopped device is
// closed first, as the document's sound changes under it.
#include <string>

#include "document/PelorandDoc.h"
#include "res/Menus.h"
#include "view/PelorandView.h"

namespace {

bool SoundBusy(CPelorandView& view)
{
    std::string snd, sndtemp;
    view.SendMci("status snd mode", snd);
    view.SendMci("status sndtemp mode", sndtemp);
    return snd == MCI_MODE_PLAYING || sndtemp == MCI_MODE_RECORDING;
}

void StepHistory(CPelorandView& view, bool redo)
{
    CPelorandDoc* doc = view.GetDocument();
    if (!doc || doc->m_bRecording || SoundBusy(view)) return;
    if (!(redo ? doc->CanRedo() : doc->CanUndo())) return;
    std::string reply;
    view.SendMci("close all", reply);
    view.SetOpenDevice(0);
    if (redo)
        doc->Redo();
    else
        doc->Undo();
}

void UpdateStep(CPelorandView& view, wxUpdateUIEvent& event, bool redo)
{
    const CPelorandDoc* doc = view.GetDocument();
    const bool can = doc && (redo ? doc->CanRedo() : doc->CanUndo());
    event.Enable(can && !doc->m_bRecording && !SoundBusy(view));
    event.SetText(UndoRedoLabel(redo, can ? (redo ? doc->GetRedoName() : doc->GetUndoName()) : std::string()));
}

}  // namespace

void CPelorandView::OnEditUndo(wxCommandEvent&) { StepHistory(*this, false); }

void CPelorandView::OnEditRedo(wxCommandEvent&) { StepHistory(*this, true); }

void CPelorandView::OnUpdateEditUndo(wxUpdateUIEvent& event) { UpdateStep(*this, event, false); }

void CPelorandView::OnUpdateEditRedo(wxUpdateUIEvent& event) { UpdateStep(*this, event, true); }
