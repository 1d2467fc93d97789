#pragma once
// Sound > Trim Silence...: the margin of sound kept before the first and
// after the last speech, in milliseconds.

#include <wx/dialog.h>

class wxSpinCtrl;

inline constexpr const char* kTrimSilenceTitle = "Trim Silence";
inline constexpr const char* kTrimMarginName = "trimMargin";   // the margin's window name
inline constexpr int kMaxTrimMarginMs = 10000;

class CTrimSilenceDlg : public wxDialog {
public:
    CTrimSilenceDlg(wxWindow* parent, int marginMs);
    int GetMarginMs() const;
    void SetMarginMs(int marginMs);

private:
    wxSpinCtrl* m_margin = nullptr;
};
