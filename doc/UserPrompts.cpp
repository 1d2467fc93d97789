/*
 * Puts message boxes, the file dialog and modal dialogs behind one replaceable object. Prompts()
 * hands out the current one, SetPrompts() exchanges it, and AppMessageBox() goes through it too,
 * so a replacement also receives those messages.
 */
#include "doc/UserPrompts.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "res/Resource.h"
#include "res/StringTable.h"

namespace {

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

    bool ChooseFile(FileDialogRequest& request) override
    {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        long style = request.style | (request.save ? wxFD_SAVE : wxFD_OPEN);
        const wxString title = request.title.empty() ? wxString(wxFileSelectorPromptStr) : request.title;
        wxFileDialog dialog(parent, title, request.folder, request.fileName, request.filter, style);
        // A negative index leaves the filter the dialog starts with.
        if (request.filterIndex >= 0) dialog.SetFilterIndex(request.filterIndex);
        // Cancel returns before anything is written back, so the request still holds what the
        // caller put in.
        if (dialog.ShowModal() != wxID_OK) return false;
        wxFileName chosen(dialog.GetPath());
        // A bare name gets the default extension, as the classic dialogs did.
        if (request.save && !chosen.HasExt() && !request.defaultExt.empty())
            chosen.SetExt(request.defaultExt);
        request.path = chosen.GetFullPath();
        request.filterIndex = dialog.GetFilterIndex();
        return true;
    }

    int RunModal(wxDialog& dialog) override { return dialog.ShowModal(); }
};

// Defined ahead of the pointer below, which starts at it and falls back to it, so Prompts() has an
// object to return from the start.
RealPrompts g_realPrompts;
IUserPrompts* g_prompts = &g_realPrompts;

}  // namespace

IUserPrompts& Prompts() { return *g_prompts; }

// Null brings the built-in prompts back. The object is not owned: it must live until another one
// is set.
void SetPrompts(IUserPrompts* prompts) { g_prompts = prompts ? prompts : &g_realPrompts; }

int AppMessageBox(const wxString& text, long style) { return Prompts().ShowMessage(text, style); }
