#pragma once
// The application's profile: the user's settings in section "Settings" of
// the configuration store (a file under the user's configuration folder),
// and the recent-file list beside them.

#include <wx/arrstr.h>
#include <wx/string.h>

// Value names of section "Settings".
inline constexpr const char* PROFILE_FILE = "File";
inline constexpr const char* PROFILE_IMPORT_FILE = "ImportFile";
inline constexpr const char* PROFILE_EXPORT_FILE = "ExportFile";
inline constexpr const char* PROFILE_SRC_LINE = "SrcLine";
inline constexpr const char* PROFILE_AUTO_REWIND = "AutoRwnd";
inline constexpr const char* PROFILE_SPEECH_LEVEL = "SpeechLevel";   // the level Speech Level normalizes to
inline constexpr const char* PROFILE_TRIM_MARGIN = "TrimMargin";     // ms Trim Silence keeps around the speech

// Opens the store of vendor "Orvessa", application "Pelorand" and makes it
// the process's configuration. Returns the file's path.
wxString OpenProfileStore();
// Writes what is pending and closes the store.
void CloseProfileStore();

int GetProfileInt(const wxString& entry, int defaultValue);
void WriteProfileInt(const wxString& entry, int value);
wxString GetProfileString(const wxString& entry, const wxString& defaultValue = wxString());
void WriteProfileString(const wxString& entry, const wxString& value);

// The recent-file list, most recent first.
wxArrayString LoadRecentFiles(int count);
void SaveRecentFiles(const wxArrayString& files);
