/*
 * Makes wx controls from layout entries and fits the window around them. CreateTemplateControl
 * converts an entry's rectangle to pixels through DialogUnitsToPixels and picks the wx class by
 * kind; buttons may come out taller than the layout says. GrowToHoldControls therefore has to run
 * after the controls are made, as it measures their real rectangles.
 */
#include "res/DialogBuilder.h"

#include <algorithm>
#include <charconv>

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "res/Icons.h"

wxRect DialogUnitsToPixels(wxWindow* window, int x, int y, int cx, int cy)
{
    // A unit is a quarter of the average character width across and an eighth of the character
    // height down: with 8 by 16 pixel characters, 7 by 7 units become 14 by 14 pixels.
    const wxPoint origin = window->ConvertDialogToPixels(wxPoint(x, y));
    const wxSize size = window->ConvertDialogToPixels(wxSize(cx, cy));
    return {origin, size};
}

namespace {

// A layout's height may be less than the desktop's text needs (a large font,
// a scaled screen): the control grows down.
wxWindow* AtLeastItsTextsHeight(wxWindow* control)
{
    const int height = control->GetBestSize().y;
    if (control->GetSize().y < height) control->SetSize(wxSize(control->GetSize().x, height));
    return control;
}

}  // namespace

void GrowToHoldControls(wxWindow* dialog)
{
    const wxSize margin = dialog->ConvertDialogToPixels(wxSize(7, 7));
    // Starts from the present size, so the window can grow but does not shrink.
    wxSize needed = dialog->GetClientSize();
    for (const wxWindow* child : dialog->GetChildren()) {
        const wxRect r = child->GetRect();
        // GetRight is the last pixel inside the control, hence the + 1: a control at x 100 and 50
        // wide gives 149, so it needs 150 plus the margin.
        needed.x = std::max(needed.x, r.GetRight() + 1 + margin.x);
        needed.y = std::max(needed.y, r.GetBottom() + 1 + margin.y);
    }
    if (needed != dialog->GetClientSize()) dialog->SetClientSize(needed);
}

wxWindow* CreateTemplateControl(wxWindow* parent, const ControlTemplate& control)
{
    const wxRect r = DialogUnitsToPixels(parent, control.x, control.y, control.cx, control.cy);
    const int id = control.id < 0 ? wxID_ANY : control.id;
    const wxString text = wxString::FromUTF8(control.text.data(), control.text.size());
    switch (control.kind) {
    case ControlKind::HorizontalSlider:
        // The range is 0 to 0 until the owner sets it.
        return new wxSlider(parent, id, 0, 0, 0, r.GetPosition(), r.GetSize(),
                            wxSL_HORIZONTAL | wxSL_TOP | wxWANTS_CHARS);
    case ControlKind::VerticalSlider: {
        // The maximum at the top.
        auto* slider = new wxSlider(parent, id, 0, 0, 100, r.GetPosition(), r.GetSize(),
                                    wxSL_VERTICAL | wxSL_BOTH | wxSL_AUTOTICKS | wxSL_INVERSE);
        return slider;
    }
    case ControlKind::LevelMeter:
        // The caller must expect null here and make the meter itself.
        return nullptr;
    case ControlKind::CentredText:
        return new wxStaticText(parent, id, text, r.GetPosition(), r.GetSize(),
                                wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    case ControlKind::LeftText:
        return new wxStaticText(parent, id, text, r.GetPosition(), r.GetSize(),
                                wxALIGN_LEFT | wxST_NO_AUTORESIZE);
    case ControlKind::EtchedVerticalLine:
        // The line is 2 pixels wide whatever width the layout gives.
        return new wxStaticLine(parent, id, r.GetPosition(), wxSize(2, r.height), wxLI_VERTICAL);
    case ControlKind::Picture: {
        int iconId = 0;
        // Text "128" gives icon 128; text that is no number leaves 0.
        std::from_chars(control.text.data(), control.text.data() + control.text.size(), iconId);
        // FromSVG needs a terminated string, which a string_view does not promise, hence the copy.
        const std::string svg(IconSvg(iconId));
        const wxBitmapBundle picture = wxBitmapBundle::FromSVG(svg.c_str(), r.GetSize());
        return new wxStaticBitmap(parent, id, picture, r.GetPosition(), r.GetSize());
    }
    case ControlKind::DefaultButton: {
        // Layout ids 1 and 2 become wxID_OK and wxID_CANCEL, which wx dialogs handle by
        // themselves.
        auto* button = new wxButton(parent, control.id == 1 ? wxID_OK : id, text, r.GetPosition(),
                                    r.GetSize());
        button->SetDefault();
        return AtLeastItsTextsHeight(button);
    }
    case ControlKind::Button:
        return AtLeastItsTextsHeight(new wxButton(parent, control.id == 2 ? wxID_CANCEL : id, text,
                                                  r.GetPosition(), r.GetSize()));
    case ControlKind::DropDownList:
        return new wxChoice(parent, id, r.GetPosition(), r.GetSize());
    }
    return nullptr;
}
