#pragma once
// Every modal question the program puts to the user passes through here:
// message boxes (with the save question), file dialogs and other modal
// dialogs. The program shows real dialogs; tests install their own answers.

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/string.h>

// What a file dialog is asked for, and, after a confirmed choice, what the
// user chose.
struct FileDialogRequest {
    bool save = false;            // a save dialog; else an open dialog
    wxString title;               // empty: the platform's caption
    wxString folder;              // initial folder; empty: the platform's choice
    wxString fileName;            // proposed name
    wxString defaultExt;          // without the dot; appended to a bare name
    wxString filter;              // "description|pattern|..." pairs
    long style = 0;               // wxFD_* flags
    int filterIndex = 0;          // 0-based; in: the selection, out: the user's
    wxString path;                // out: the chosen file's full path
};

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    // A message box; `style` holds wxOK, wxYES_NO, wxCANCEL and an icon flag.
    // Returns wxOK, wxYES, wxNO or wxCANCEL.
    virtual int ShowMessage(const wxString& text, long style) = 0;
    // A Yes/No question with a check box that starts as `checked` and tells
    // what the user left it at. Returns wxYES or wxNO. Prompts without a
    // check box of their own ask the plain question and leave it as it was.
    virtual int AskWithCheckBox(const wxString& text, const wxString& /*checkLabel*/, bool& /*checked*/)
    {
        return ShowMessage(text, wxYES_NO | wxICON_QUESTION);
    }
    // True when the user confirmed a file; the request then holds the choice.
    virtual bool ChooseFile(FileDialogRequest& request) = 0;
    // Runs a dialog modally; returns its end code (wxID_OK, wxID_CANCEL, ...).
    virtual int RunModal(wxDialog& dialog) = 0;
};

// The prompts in use: the real dialogs unless a test installed its own.
IUserPrompts& Prompts();
// Installs `prompts` (not owned); nullptr puts the real dialogs back.
void SetPrompts(IUserPrompts* prompts);

// `text` with its long lines broken at a width that reads well in
// `window`'s font (about 60 letters, within two thirds of the screen).
wxString WrapForReading(wxWindow* window, const wxString& text);

// The application's message box: caption "Pelorand", parent the main window.
int AppMessageBox(const wxString& text, long style = wxOK | wxICON_EXCLAMATION);
