#pragma once
// Sound > Speech Level: the figures of the open sound (active speech level,
// activity, long-term level, peak, and how loud it can go without a clipped
// sample) and the level to normalize it to, as the user types it.

#include <wx/dialog.h>
#include <wx/string.h>

#include "core/SpeechLevel.h"

class wxTextCtrl;

inline constexpr const char* kSpeechLevelTitle = "Speech Level";
// Window names of the figures, of the level typed and of its button.
inline constexpr const char* kSpeechLevelActiveName = "activeLevel";
inline constexpr const char* kSpeechLevelActivityName = "activity";
inline constexpr const char* kSpeechLevelLongTermName = "longTermLevel";
inline constexpr const char* kSpeechLevelPeakName = "peak";
inline constexpr const char* kSpeechLevelHighestName = "highestLevel";
inline constexpr const char* kSpeechLevelTargetName = "targetLevel";
inline constexpr const char* kDefaultSpeechLevel = "-26";

class CSpeechLevelDlg : public wxDialog {
public:
    // `target` is the level the text field starts with. Without active
    // speech there is nothing to normalize: the field and OK are disabled.
    CSpeechLevelDlg(wxWindow* parent, const SpeechLevel& level, const wxString& target);

    wxString GetTargetText() const;
    void SetTargetText(const wxString& text);
    // The text a figure's window shows, by window name; empty when none.
    wxString GetFigureText(const char* name) const;

    // "-24.8 dBov"; "silence" for a level of digital silence.
    static wxString FormatLevel(double dBov);

private:
    wxTextCtrl* m_target = nullptr;
};
