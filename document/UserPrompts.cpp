#include "document/UserPrompts.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/display.h>
#include <wx/richmsgdlg.h>
#include <wx/textwrapper.h>

#include "document/AccessibleText.h"
#include "document/DialogManners.h"
#include "document/FileDialogFilters.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace {

// A message's lines wrap at about this many of the font's average letters
// (within the screen), a width that reads well.
constexpr int kReadableLetters = 60;

class CLineBreaker : public wxTextWrapper {
public:
    wxString Wrapped(wxWindow* window, const wxString& text)
    {
        const int letter = window->GetCharWidth();
        const int screen = wxDisplay(wxDisplay::GetFromWindow(window) == wxNOT_FOUND
                                         ? 0u
                                         : static_cast<unsigned>(wxDisplay::GetFromWindow(window)))
                               .GetClientArea()
                               .width;
        Wrap(window, text, std::min(kReadableLetters * letter, screen * 2 / 3));
        return m_text;
    }

protected:
    void OnOutputLine(const wxString& line) override { m_text += line; }
    void OnNewLine() override { m_text += '\n'; }

private:
    wxString m_text;
};

constexpr const char* kAskReplaceFile = "%s already exists.\nDo you want to replace it?";

class RealPrompts final : public IUserPrompts {
public:
    int ShowMessage(const wxString& text, long style) override
    {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        const wxString caption = wxString::FromUTF8(std::string(LoadStringResource(IDS_APP_TITLE)));
        // wx would add an icon of its own to a box that names none.
        if ((style & wxICON_MASK) == 0) style |= wxICON_NONE;
        return wxMessageBox(text, caption, style | wxCENTRE, parent);
    }

    int AskWithCheckBox(const wxString& text, const wxString& checkLabel, bool& checked) override
    {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        const wxString caption = wxString::FromUTF8(std::string(LoadStringResource(IDS_APP_TITLE)));
        // This dialog lays its text out line by line as given: long lines
        // are broken here.
        const wxString wrapped = parent ? WrapForReading(parent, text) : text;
        wxRichMessageDialog dialog(parent, wrapped, caption, wxYES_NO | wxICON_QUESTION | wxCENTRE);
        SetAccessibleRole(&dialog, AccessibleRole::Dialog);
        // Without a Cancel button wx would take Escape for Yes.
        dialog.SetEscapeId(wxID_NO);
        dialog.ShowCheckBox(checkLabel, checked);
        const int answer = dialog.ShowModal();
        checked = dialog.IsCheckBoxChecked();
        return answer == wxID_YES ? wxYES : wxNO;
    }

    bool ChooseFile(FileDialogRequest& request) override
    {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        long style = request.style | (request.save ? wxFD_SAVE : wxFD_OPEN);
        const wxString title = request.title.empty() ? wxString(wxFileSelectorPromptStr) : request.title;
        wxFileDialog dialog(parent, title, request.folder, request.fileName, request.filter, style);
        MatchAnyLetterCase(dialog, request.filter);
        if (request.filterIndex >= 0) dialog.SetFilterIndex(request.filterIndex);
        wxFileName chosen;
        // Repeats until a name is settled. Say "take" is typed and the default extension is "wav":
        // the name becomes "take.wav", and with the overwrite prompt on, an existing file of that
        // name is asked about. On No the dialog returns with "take.wav" proposed, which has an
        // extension and so leaves at the first break when confirmed.
        for (;;) {
            if (dialog.ShowModal() != wxID_OK) return false;
            chosen.Assign(dialog.GetPath());
            // A bare name gets the default extension, as the classic dialogs did.
            if (!request.save || chosen.HasExt() || request.defaultExt.empty()) break;
            chosen.SetExt(request.defaultExt);
            // The dialog asked about the name without it; the name with it
            // may be a file that must not be replaced unasked.
            if (!(style & wxFD_OVERWRITE_PROMPT) || !chosen.FileExists()) break;
            if (ShowMessage(wxString::Format(kAskReplaceFile, chosen.GetFullName()),
                            wxYES_NO | wxICON_EXCLAMATION) == wxYES)
                break;
            dialog.SetFilename(chosen.GetFullName());
        }
        // Written only after a confirmed choice; cancelling leaves the path and filter index as
        // they came.
        request.path = chosen.GetFullPath();
        request.filterIndex = dialog.GetFilterIndex();
        return true;
    }

    int RunModal(wxDialog& dialog) override
    {
        ApplyDialogManners(dialog);
        return dialog.ShowModal();
    }
};

RealPrompts g_realPrompts;
IUserPrompts* g_prompts = &g_realPrompts;

}  // namespace

IUserPrompts& Prompts() { return *g_prompts; }

wxString WrapForReading(wxWindow* window, const wxString& text) { return CLineBreaker().Wrapped(window, text); }

// Only the pointer is kept, so the object must live until SetPrompts is called again.
void SetPrompts(IUserPrompts* prompts) { g_prompts = prompts ? prompts : &g_realPrompts; }

int AppMessageBox(const wxString& text, long style) { return Prompts().ShowMessage(text, style); }
