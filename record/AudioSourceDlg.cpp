/*
 * Lets the user pick a recording input from the mixer's input selector. The constructor builds the
 * window from its template; the list is filled later, on the init event, from fields the caller
 * sets in between. OK switches the mixer and leaves the chosen line and name in those public
 * fields for the caller to read.
 */
#include "record/AudioSourceDlg.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>

#include "res/DialogBuilder.h"
#include "res/Forms.h"
#include "res/Resource.h"

wxBEGIN_EVENT_TABLE(CAudioSourceDlg, wxDialog)
    EVT_INIT_DIALOG(CAudioSourceDlg::OnInitDialogEvent)
    EVT_BUTTON(wxID_OK, CAudioSourceDlg::OnOK)
wxEND_EVENT_TABLE()

namespace {

void* LineData(std::uint32_t lineId) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(lineId)); }

std::uint32_t DataLine(void* data) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)); }

}  // namespace

CAudioSourceDlg::CAudioSourceDlg(CMixer* mixer, wxWindow* parent)
{
    if (mixer) m_mixer.Share(*mixer);
    if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
    const DialogTemplate* layout = FindDialogTemplate(IDD_AUDIO_SOURCE);
    Create(parent, IDD_AUDIO_SOURCE, wxString::FromUTF8(layout->caption.data(), layout->caption.size()));
    SetClientSize(ConvertDialogToPixels(wxSize(layout->cx, layout->cy)));
    for (const ControlTemplate& control : layout->controls) {
        wxWindow* window = CreateTemplateControl(this, control);
        if (control.id == IDC_SOURCE_LIST) {
            m_combo = dynamic_cast<wxChoice*>(window);
            // The template's height includes the dropped-down list; the
            // closed control keeps its natural height.
            window->SetMinSize(wxDefaultSize);
            window->SetSize(window->GetSize().x, window->GetBestSize().y);
        } else if (control.kind == ControlKind::LeftText) {
            // The desktop's font may be wider than the one the layout was
            // made for: the prompt is never cut.
            window->SetMinSize(wxDefaultSize);
            window->SetSize(std::max(window->GetSize().x, window->GetBestSize().x), window->GetSize().y);
        }
    }
    GrowToHoldControls(this);
    CentreOnParent();
}

void CAudioSourceDlg::OnInitDialogEvent(wxInitDialogEvent& event)
{
    event.Skip();   // the base's data transfer
    OnInitDialog();
}

bool CAudioSourceDlg::OnInitDialog()
{
    if (!m_combo) return false;
    m_combo->Clear();
    wxWindow* ok = FindWindow(wxID_OK);
    // Disabled before the early return below, so a destination without a selector leaves OK off.
    if (ok) ok->Disable();

    MIXERLINEA destination{};
    m_mixer.GetDestinationLine(0, &destination, m_nDestination == -1 ? 0 : static_cast<std::uint32_t>(m_nDestination));
    if (!m_mixer.FindInputSelector(destination.dwLineID, &m_control)) return false;
    m_nItems = m_control.cMultipleItems;

    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(m_nItems);
    if (m_nItems > 0) m_mixer.GetListText(m_control.dwControlID, items.data(), m_nItems);
    int selection = -1;
    for (std::uint32_t i = 0; i < m_nItems; ++i) {
        // An id of kNoLine never matches, so selection stays -1. If two items share the line id,
        // the later one wins.
        if (m_nSelectedLine != kNoLine && items[i].dwParam1 == m_nSelectedLine) selection = static_cast<int>(i);
        const int entry = m_combo->Append(wxString::FromUTF8(items[i].szName));
        if (entry != wxNOT_FOUND) m_combo->SetClientData(static_cast<unsigned>(entry), LineData(items[i].dwParam1));
    }
    if (m_combo->GetCount() > 0) {
        // With three items and the wanted line in the third, selection is 2; with no match it is
        // -1 and the first entry is shown.
        m_combo->SetSelection(selection >= 0 ? selection : 0);
        if (ok) ok->Enable();
    }
    return true;
}

void CAudioSourceDlg::OnOK(wxCommandEvent&)
{
    const int index = m_combo ? m_combo->GetSelection() : wxNOT_FOUND;
    if (index == wxNOT_FOUND) return;   // nothing to choose
    // The list index doubles as the selector's item index. This holds only while entries are
    // appended one per item and in item order; sorting or filtering the list would select a
    // different input.
    m_mixer.SelectInput(m_control, static_cast<std::uint32_t>(index));
    m_strSourceName = m_combo->GetString(static_cast<unsigned>(index));
    m_nSelectedLine = DataLine(m_combo->GetClientData(static_cast<unsigned>(index)));
    EndDialog(wxID_OK);
}
