// Edit > Undo and Redo of the sound edits. Like the edits themselves they
// wait while the sound plays or is recorded; a paused or stopped device is
// closed first, as the document's sound changes under it.
#include "record/HistoryCommands.h"

#include <string>

#include "document/PelorandDoc.h"
#include "res/Menus.h"
#include "res/Resource.h"
#include "view/PelorandView.h"

CHistoryCommands::CHistoryCommands(CPelorandView& view) : m_view(view)
{
    Bind(wxEVT_MENU, &CHistoryCommands::OnEditUndo, this, ID_EDIT_UNDO);
    Bind(wxEVT_MENU, &CHistoryCommands::OnEditRedo, this, ID_EDIT_REDO);
    Bind(wxEVT_UPDATE_UI, &CHistoryCommands::OnUpdateEditUndo, this, ID_EDIT_UNDO);
    Bind(wxEVT_UPDATE_UI, &CHistoryCommands::OnUpdateEditRedo, this, ID_EDIT_REDO);
}

void CHistoryCommands::OnEditUndo(wxCommandEvent&) { StepHistory(false); }

void CHistoryCommands::OnEditRedo(wxCommandEvent&) { StepHistory(true); }

void CHistoryCommands::OnUpdateEditUndo(wxUpdateUIEvent& event) { UpdateStep(event, false); }

void CHistoryCommands::OnUpdateEditRedo(wxUpdateUIEvent& event) { UpdateStep(event, true); }

void CHistoryCommands::StepHistory(bool redo)
{
    CPelorandDoc* doc = m_view.GetDocument();
    if (!doc || doc->IsRecording() || SoundDevice::SoundInUse()) return;
    if (!(redo ? doc->CanRedo() : doc->CanUndo())) return;
    SoundDevice::CloseAll();
    m_view.SetOpenDevice(0);
    if (redo)
        doc->Redo();
    else
        doc->Undo();
}

void CHistoryCommands::UpdateStep(wxUpdateUIEvent& event, bool redo)
{
    const CPelorandDoc* doc = m_view.GetDocument();
    const bool can = doc && (redo ? doc->CanRedo() : doc->CanUndo());
    event.Enable(can && !doc->IsRecording() && !SoundDevice::SoundInUse());
    event.SetText(UndoRedoLabel(redo, can ? (redo ? doc->GetRedoName() : doc->GetUndoName()) : std::string()));
}
