/*
 * Builds the dialog from measured figures and hands back the level as raw text; it neither
 * measures nor normalizes. The constructor lays out one row per figure and gives each value a
 * window name, by which GetFigureText finds it again. The caller reads GetTargetText after the
 * dialog closes with OK, and does the trimming and parsing itself.
 */
#include "document/SpeechLevelDlg.h"

#include <cmath>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/SpeechLevelFiles.h"

namespace {

constexpr const char* kActiveLabel = "Active speech level:";
constexpr const char* kActivityLabel = "Activity:";
constexpr const char* kLongTermLabel = "Long-term level:";
constexpr const char* kPeakLabel = "Peak:";
constexpr const char* kHighestLabel = "Highest level without clipping:";
constexpr const char* kTargetLabel = "Normalize &to:";
constexpr const char* kTargetUnit = "dBov (or max)";
constexpr const char* kWidestTarget = "-88.8 max";
constexpr const char* kNoActiveSpeech = "no active speech";
constexpr const char* kNormalizeButton = "&Normalize";
constexpr const char* kCloseButton = "Close";

}  // namespace

wxString CSpeechLevelDlg::FormatLevel(double dBov)
{
    // Digital silence has a level of minus infinity, which would print as a meaningless number; a
    // finite level such as -24.83 becomes "-24.8 dBov".
    if (std::isinf(dBov) && dBov < 0) return "silence";
    return wxString::Format("%.1f dBov", dBov);
}

CSpeechLevelDlg::CSpeechLevelDlg(wxWindow* parent, const SpeechLevel& level, const wxString& target)
    : wxDialog(parent, wxID_ANY, kSpeechLevelTitle)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(FromDIP(12), FromDIP(6)));
    // Each call fills one row of the two-column grid, the caption first and then the value. Only
    // the value gets the window name, so a lookup by name never returns the caption.
    const auto addFigure = [&](const char* label, const char* name, const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name), 0,
                  wxALIGN_CENTER_VERTICAL);
    };
    addFigure(kActiveLabel, kSpeechLevelActiveName,
              level.hasSpeech ? FormatLevel(level.activeLevel) : wxString(kNoActiveSpeech));
    // The activity is a fraction, shown as a percentage: 0.453 becomes "45.3 %".
    addFigure(kActivityLabel, kSpeechLevelActivityName, wxString::Format("%.1f %%", 100 * level.activity));
    addFigure(kLongTermLabel, kSpeechLevelLongTermName, FormatLevel(level.longTermLevel));
    addFigure(kPeakLabel, kSpeechLevelPeakName, FormatLevel(level.peak));
    // Without speech this row is not created at all, so GetFigureText then returns an empty string
    // for its name.
    if (level.hasSpeech) addFigure(kHighestLabel, kSpeechLevelHighestName, FormatLevel(HighestLevel(level)));

    auto* targetRow = new wxBoxSizer(wxHORIZONTAL);
    m_target = new wxTextCtrl(this, wxID_ANY, target, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              kSpeechLevelTargetName);
    // Room for the widest level one types, in the desktop's font.
    m_target->SetMinSize(wxSize(m_target->GetSizeFromTextSize(m_target->GetTextExtent(kWidestTarget).x).x, -1));
    targetRow->Add(new wxStaticText(this, wxID_ANY, kTargetLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    targetRow->Add(m_target, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    targetRow->Add(new wxStaticText(this, wxID_ANY, kTargetUnit), 0, wxALIGN_CENTER_VERTICAL);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, kNormalizeButton);
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, kCloseButton));
    // Realize puts the buttons in the platform's order, and it can place only those added before
    // it.
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, FromDIP(12));
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(12));
    top->Add(targetRow, 0, wxEXPAND | wxALL, FromDIP(12));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizer(top);

    // A disabled control cannot take the focus, so without speech it goes to Close. Otherwise
    // Enter normalizes, and the remembered level is selected so that typing replaces it.
    if (!level.hasSpeech) {
        m_target->Disable();
        ok->Disable();
        if (wxWindow* close = FindWindow(wxID_CANCEL)) close->SetFocus();
    } else {
        ok->SetDefault();
        m_target->SetFocus();
        m_target->SelectAll();
    }
    // Fit takes its size from the sizer set above, and centring needs that final size, so both
    // come last and in this order.
    Fit();
    CentreOnParent();
}

wxString CSpeechLevelDlg::GetTargetText() const { return m_target->GetValue(); }

// ChangeValue, unlike SetValue, sends no text event.
void CSpeechLevelDlg::SetTargetText(const wxString& text) { m_target->ChangeValue(text); }

wxString CSpeechLevelDlg::GetFigureText(const char* name) const
{
    const wxWindow* window = FindWindow(name);
    return window ? window->GetLabel() : wxString();
}
