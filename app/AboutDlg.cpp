/*
 * Builds the dialog from its resource template, replacing only the version label's text.
 */
#include "app/AboutDlg.h"

#include <wx/stattext.h>

#include "app/Version.h"
#include "res/DialogBuilder.h"
#include "res/Forms.h"
#include "res/Resource.h"

CAboutDlg::CAboutDlg(wxWindow* parent)
{
    const DialogTemplate* layout = FindDialogTemplate(IDD_ABOUTBOX);
    Create(parent, IDD_ABOUTBOX, wxString::FromUTF8(layout->caption.data(), layout->caption.size()));
    // Template sizes are in dialog units, which depend on the window's font, so Create must come
    // first.
    SetClientSize(ConvertDialogToPixels(wxSize(layout->cx, layout->cy)));
    for (const ControlTemplate& control : layout->controls) {
        wxWindow* window = CreateTemplateControl(this, control);
        if (control.id == IDC_ABOUT_VERSION) window->SetLabel(kPelorandVersionText);
    }
    GrowToHoldControls(this);
    // Centring depends on the window's size, so it follows the sizing steps.
    CentreOnParent();
}
