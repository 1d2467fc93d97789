#pragma once
// Sound > Delete Before and Delete After Current Position, and when they may
// run. The view hands the commands to this object.

#include <string>

#include <wx/event.h>

class CPelorandView;

class CDeleteCommands : public wxEvtHandler {
public:
    explicit CDeleteCommands(CPelorandView& view);

    void OnSoundDeleteBefore(wxCommandEvent& event);
    void OnSoundDeleteAfter(wxCommandEvent& event);
    void OnUpdateSoundDelete(wxUpdateUIEvent& event);   // before and after
    // The cut of `source` at `position` (milliseconds), saved into `target`.
    unsigned long DeleteBeforePosition(std::string source, std::string position, std::string target);
    unsigned long DeleteAfterPosition(std::string source, std::string position, std::string target);

private:
    using Worker = unsigned long (CDeleteCommands::*)(std::string, std::string, std::string);
    void DeleteAtPosition(Worker worker, const char* stepName);
    // Paused, or nothing plays or records: a place to cut at.
    bool AtRest();

    CPelorandView& m_view;
};
