#pragma once
// Settings > Audio Source...: the choice of the recording input, and when it
// may be made. The view hands the command to this object.

#include <wx/event.h>

class CPelorandView;

class CAudioSourceCommand : public wxEvtHandler {
public:
    explicit CAudioSourceCommand(CPelorandView& view);

    void OnSettingsAudioSource(wxCommandEvent& event);
    void OnUpdateSettingsAudioSource(wxUpdateUIEvent& event);

private:
    CPelorandView& m_view;
};
