#pragma once
// The edits of the waveform's selection: Edit > Cut, Copy, Paste, Delete
// and Select All, Sound > Trim to Selection, Silence, Fade In and Fade Out.
// Each edit is one undo step named after it; the view hands the commands
// to this object.

#include <wx/event.h>

#include "core/SoundEdit.h"

class CPelorandView;

class CSelectionCommands : public wxEvtHandler {
public:
    explicit CSelectionCommands(CPelorandView& view);

private:
    void OnEditCut(wxCommandEvent& event);
    void OnEditCopy(wxCommandEvent& event);
    void OnEditPaste(wxCommandEvent& event);
    void OnEditClear(wxCommandEvent& event);
    void OnEditSelectAll(wxCommandEvent& event);
    void OnRangeEdit(wxCommandEvent& event);   // trim to selection, silence, fades
    void OnUpdateNeedsSelection(wxUpdateUIEvent& event);
    void OnUpdateEditPaste(wxUpdateUIEvent& event);
    void OnUpdateEditSelectAll(wxUpdateUIEvent& event);

    // The sound may be edited now (a sound, no recording, not playing);
    // a paused or stopped device is closed by BeginEdit.
    bool CanEdit();
    bool BeginEdit();
    bool CanPasteIntoNothing();
    void PasteIntoNothing();
    // The selection's sound into a new temporary file; empty on failure.
    std::string CopySelection(FrameRange selection);
    // Applies an edit of the sound as the step `stepName`; the position
    // and the selection are set afterwards. False (and a message) on failure.
    bool Apply(const char* stepName, RangeEdit edit, FrameRange selection);
    void AfterEdit(std::uint64_t positionFrame, FrameRange selection);
    std::uint64_t PositionFrame();

    CPelorandView& m_view;
};
