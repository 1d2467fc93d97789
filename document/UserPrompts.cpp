/*
 * Shows the program's modal dialogs and lets another implementation take their place. Callers go
 * through Prompts(), which gives whatever g_prompts points to: the real dialogs at first, later
 * the object last given to SetPrompts. AppMessageBox takes the same path, so a replacement gets
 * its message boxes too. The real message boxes and file dialogs have the application's top window
 * as parent, or none while there is no application object.
 */
#include "document/UserPrompts.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>

#include "document/FileDialogFilters.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace {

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
        wxRichMessageDialog dialog(parent, text, caption, wxYES_NO | wxICON_QUESTION | wxCENTRE);
        dialog.ShowCheckBox(checkLabel, checked);
        const int answer = dialog.ShowModal();
        // The box is read back whatever the answer, so `checked` may change on No as well.
        checked = dialog.IsCheckBoxChecked();
        // ShowModal returns window ids, while callers compare with wxYES and wxNO. Anything but
        // Yes counts as No.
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

    int RunModal(wxDialog& dialog) override { return dialog.ShowModal(); }
};

RealPrompts g_realPrompts;
IUserPrompts* g_prompts = &g_realPrompts;

}  // namespace

IUserPrompts& Prompts() { return *g_prompts; }

// Only the pointer is kept, so the object must live until SetPrompts is called again.
void SetPrompts(IUserPrompts* prompts) { g_prompts = prompts ? prompts : &g_realPrompts; }

int AppMessageBox(const wxString& text, long style) { return Prompts().ShowMessage(text, style); }
