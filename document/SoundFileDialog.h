#pragma once
// The file dialog of Import and Export: the platform's open or save dialog
// with a caption of the caller's choosing and a memory. Each use starts in
// the folder where the same command last found or put a file; folder and
// filter are kept in the profile ("%d,%s": 1-based filter index, folder)
// under the caller's key, and under "File" for a command's first use.

#include <wx/string.h>
#include <wx/window.h>

#include "document/UserPrompts.h"

// The classic dialog flags the callers pass.
inline constexpr long OFN_OVERWRITEPROMPT = 0x2;   // ask before replacing a file
inline constexpr long OFN_HIDEREADONLY = 0x4;      // no read-only check box
inline constexpr long OFN_PATHMUSTEXIST = 0x800;   // the chosen file's folder must exist
inline constexpr long OFN_FILEMUSTEXIST = 0x1000;  // the chosen file must exist

// Shown when the chosen file's folder does not exist; the dialog then opens again.
inline constexpr const char* kMsgFolderMissing =
    "The folder %s does not exist.\n\nPlease choose an existing folder.";

class CSoundFileDialog {
public:
    // `filter`: description and pattern pairs separated by "|", ending in
    // "||". The dialog is always owned by the application's main window.
    CSoundFileDialog(bool openFileDialog, const wxString& defaultExt = wxString(),
                     const wxString& fileName = wxString(), long flags = 0,
                     const wxString& filter = wxString(), wxWindow* parent = nullptr);

    // Reads folder and filter index from the profile value `key`.
    void LoadSettings(const wxString& key);
    // Writes the selected filter index and m_strFolder under `key`.
    void SaveSettings(const wxString& key);
    // wxID_OK when a file was chosen; wxID_CANCEL otherwise.
    int DoModal();
    // The chosen file's full path.
    wxString GetPathName() const { return m_dialog.path; }
    // The 1-based index of the filter the dialog has selected.
    int GetSelectedFilterIndex() const { return m_dialog.filterIndex + 1; }

    // The classic filter text in the dialog's own form ("desc|pattern|...");
    // "*.*" becomes "*", since "All Files" must include names without a dot.
    static wxString ToDialogFilter(const wxString& filter);
    // The folder of a chosen file: its path cut before the last '/' ("/"
    // for a file at the root, the whole path when there is no '/').
    static wxString FolderOfChoice(const wxString& path);

    wxString m_strTitle;          // caption; empty: the platform's
    wxString m_strFolder;         // remembered folder, no trailing '/'
    wxString m_strDefExt;         // default extension for callers that give none
    int m_nFilterIndex = 0;       // remembered 1-based filter index
    bool m_bFolderPreset = false; // the caller restored the folder with its own key
    bool m_bDefExtPreset = false; // the caller gave a default extension

private:
    int FilterCount() const;
    // Selects the 1-based `index`; the first filter for an index out of range.
    void SelectFilter(int index);

    FileDialogRequest m_dialog;   // what the dialog is asked for and what it answered
    bool m_pathMustExist = false;
};
