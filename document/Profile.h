#pragma once
// The application's profile: the user's settings in section "Settings" of
// the configuration store (a file under the user's configuration folder),
// and the recent-file list beside them.

#include <wx/arrstr.h>
#include <wx/string.h>

// Value names of section "Settings".
inline constexpr const char* kProfileFile = "File";
inline constexpr const char* kProfileImportFile = "ImportFile";
inline constexpr const char* kProfileExportFile = "ExportFile";
inline constexpr const char* kProfileSrcLine = "SrcLine";
inline constexpr const char* kProfileAutoRewind = "AutoRwnd";
inline constexpr const char* kProfileSpeechLevel = "SpeechLevel";   // the level Speech Level normalizes to
inline constexpr const char* kProfileTrimMargin = "TrimMargin";     // ms Trim Silence keeps around the speech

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
