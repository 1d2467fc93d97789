/*
 * Asks for one number, the margin in milliseconds, and leaves storing and using it to the caller.
 * The caller passes the starting value in, runs the dialog modally and reads GetMarginMs after OK,
 * while the dialog object still exists. The spin control holds the only copy of the value.
 */
#include "record/TrimSilenceDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {
constexpr const char* kMarginLabel = "&Margin before and after the speech (ms):";
constexpr const char* kTrimExplanation =
    "The silence before the first and after the last speech is cut to the margin,\n"
    "with a short fade at each cut. The part to keep is selected before it is cut.";
}  // namespace

CTrimSilenceDlg::CTrimSilenceDlg(wxWindow* parent, int marginMs)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(kTrimSilenceTitle))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(kTrimExplanation)), 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(kMarginLabel)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // The control keeps the value between 0 and kMaxTrimMarginMs.
    m_margin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                              kMaxTrimMarginMs, marginMs, kTrimMarginName);
    row->Add(m_margin, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    // Comes after all the controls are added, as the window takes its size from what the sizer
    // holds.
    SetSizerAndFit(sizer);
    m_margin->SetFocus();
}

int CTrimSilenceDlg::GetMarginMs() const { return m_margin->GetValue(); }

void CTrimSilenceDlg::SetMarginMs(int marginMs) { m_margin->SetValue(marginMs); }
