#pragma once
// Sound > Record: recording into the document from the position slider,
// and when it may start. The view hands the command to this object.

#include <string>

#include <wx/event.h>

class CPelorandView;
class RecordJournal;

class CRecordCommand : public wxEvtHandler {
public:
    explicit CRecordCommand(CPelorandView& view);

    void OnSoundRecord(wxCommandEvent& event);
    void OnUpdateSoundRecord(wxUpdateUIEvent& event);
    // Records with "sndtemp" over `source` (or `target` when empty) from
    // `position` until timer 1 stops, and saves the whole into `target`.
    unsigned long RecordIntoFile(std::string source, std::string position, std::string target,
                                 RecordJournal* journal = nullptr);

private:
    CPelorandView& m_view;
    bool m_recordingBrokeOff = false;   // the last recording ended by itself
};
