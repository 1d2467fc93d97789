#pragma once
// Sound > Trim Silence...: the silence before the first and after the
// last speech (as the active speech level decides it) is cut to a margin
// the user gives (remembered), with a fade at each cut. What stays is
// selected and the user asked before anything is cut. One undo step.

#include <wx/event.h>

class CPelorandView;

class CTrimSilenceCommand : public wxEvtHandler {
public:
    explicit CTrimSilenceCommand(CPelorandView& view);

private:
    void OnSoundTrimSilence(wxCommandEvent& event);
    void OnUpdateSoundTrimSilence(wxUpdateUIEvent& event);
    bool CanTrim();

    CPelorandView& m_view;
};
