#pragma once
// The Audio Source dialog (130): the inputs of the recording destination's
// input selector in a drop-down list, in the selector's own order, each entry
// carrying the line id of its source. OK selects the chosen input in the
// mixer at once; Cancel changes nothing.

#include <cstdint>

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include "platform/mixer/Mixer.h"

class CAudioSourceDlg : public wxDialog {
public:
    // Shares `mixer`'s handle for the dialog's life. Without a parent the
    // application's main window owns the dialog.
    explicit CAudioSourceDlg(CMixer* mixer, wxWindow* parent = nullptr);

    // Fills the list and preselects m_nSelectedLine; false when the
    // destination has no input selector (the list stays empty). With an empty
    // list OK is disabled, so no value is ever written then.
    bool OnInitDialog();
    // Selects the chosen input in the mixer, keeps its name and line id, and
    // ends the dialog with wxID_OK.
    void OnOK(wxCommandEvent& event);

    static constexpr std::uint32_t kNoLine = 0xFFFFFFFF;

    wxChoice* m_combo = nullptr;          // IDC_SOURCE_LIST
    CMixer m_mixer;
    int m_nDestination = -1;              // recording destination's index; -1: index 0
    wxString m_strSourceName;             // after OK: the chosen entry's text
    std::uint32_t m_nSelectedLine = kNoLine;      // in: the line to preselect; after OK: the chosen line
    std::uint32_t m_nItems = 0;
    MIXERCONTROLA m_control{};            // the destination's input selector

private:
    void OnInitDialogEvent(wxInitDialogEvent& event);

    wxDECLARE_EVENT_TABLE();
};
