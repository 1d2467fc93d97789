#pragma once
// GTK's file dialog compares names with its filters' patterns letter for
// letter, while the program takes extensions in any letter case; every
// pattern of a dialog therefore also matches in any case ("*.ulw" lists
// call.ULW). The filter text that wx keeps (and the extension it derives
// from it) stays as it is.

#include <wx/filedlg.h>
#include <wx/string.h>

// "*.[uU][lL][wW]" for "*.ulw"; a pattern without letters comes back as it is.
wxString AnyLetterCasePattern(const wxString& pattern);

// Adds the any-case form of every pattern of `filter` (the dialog's own
// "desc|patterns|..." text) to the matching filter of the native dialog.
void MatchAnyLetterCase(wxFileDialog& dialog, const wxString& filter);

// Open's filter text: `waveFilter` ("desc|patterns") first, then one entry
// for all the other sound files the telephone copy reads, one for each of
// their kinds, and `allFiles` last.
wxString OpenFileFilter(const wxString& waveFilter, const wxString& allFiles);
