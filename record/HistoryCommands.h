#pragma once
// Edit > Undo and Redo of the sound edits, and their labels and enabling.
// The view hands the commands to this object.

#include <wx/event.h>

class CPelorandView;

class CHistoryCommands : public wxEvtHandler {
public:
    explicit CHistoryCommands(CPelorandView& view);

    void OnEditUndo(wxCommandEvent& event);
    void OnEditRedo(wxCommandEvent& event);
    void OnUpdateEditUndo(wxUpdateUIEvent& event);
    void OnUpdateEditRedo(wxUpdateUIEvent& event);

private:
    void StepHistory(bool redo);
    void UpdateStep(wxUpdateUIEvent& event, bool redo);

    CPelorandView& m_view;
};
