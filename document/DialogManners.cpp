#include "document/DialogManners.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/AccessibleText.h"

namespace {

constexpr char kPreparedKey[] = "pel-dialog-manners";

void Collect(wxWindow* parent, std::vector<wxWindow*>& windows)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel()) continue;
        windows.push_back(child);
        Collect(child, windows);
    }
}

bool IsField(wxWindow* window)
{
    return window->AcceptsFocus() && !dynamic_cast<wxButton*>(window) && dynamic_cast<wxControl*>(window) &&
           !dynamic_cast<wxStaticText*>(window);
}

// Where a control stands in its dialog (the dialog may not be shown yet).
wxRect RectInDialog(wxWindow* window)
{
    wxRect rect = window->GetRect();
    for (wxWindow* parent = window->GetParent(); parent && !parent->IsTopLevel(); parent = parent->GetParent())
        rect.Offset(parent->GetPosition());
    return rect;
}

// The text that names a field: the nearest one on its row to its left, else
// the nearest above it.
wxStaticText* LabelOf(wxWindow* field, const std::vector<wxStaticText*>& texts)
{
    const wxRect f = RectInDialog(field);
    wxStaticText* best = nullptr;
    int bestDistance = 0;
    for (wxStaticText* text : texts) {
        const wxRect t = RectInDialog(text);
        const int centre = t.y + t.height / 2;
        if (centre >= f.y && centre <= f.GetBottom() && t.GetRight() <= f.x) {
            const int distance = f.x - t.GetRight();
            if (!best || distance < bestDistance) best = text, bestDistance = distance;
        }
    }
    if (best) return best;
    for (wxStaticText* text : texts) {
        const wxRect t = RectInDialog(text);
        if (t.GetBottom() > f.y || t.GetRight() < f.x || t.x > f.GetRight()) continue;
        const int distance = f.y - t.GetBottom();
        if (!best || distance < bestDistance) best = text, bestDistance = distance;
    }
    return best;
}

void LabelFields(const std::vector<wxWindow*>& windows)
{
    std::vector<wxStaticText*> texts;
    for (wxWindow* window : windows)
        if (auto* text = dynamic_cast<wxStaticText*>(window); text && !text->GetLabelText().empty()) texts.push_back(text);
    for (wxWindow* window : windows) {
        if (!IsField(window)) continue;
        wxStaticText* label = LabelOf(window, texts);
        if (!label || !GTK_IS_LABEL(label->GetHandle()) || !window->GetHandle()) continue;
        gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()), window->GetHandle());
        // Told outright as well: GTK's own guess for a list names the wrong control.
        AtkObject* text = gtk_widget_get_accessible(label->GetHandle());
        AtkObject* field = gtk_widget_get_accessible(window->GetHandle());
        atk_object_add_relationship(field, ATK_RELATION_LABELLED_BY, text);
        atk_object_add_relationship(text, ATK_RELATION_LABEL_FOR, field);
    }
}

wxChar MnemonicOf(const wxString& label)
{
    for (std::size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<wxChar>(std::tolower(static_cast<int>(label[i + 1])));
    }
    return 0;
}

// A button without a mnemonic gets the first of its letters no other
// control of the dialog uses, its first letter when it can.
void GiveButtonsMnemonics(const std::vector<wxWindow*>& windows)
{
    std::set<wxChar> used;
    for (wxWindow* window : windows)
        if (auto* control = dynamic_cast<wxControl*>(window))
            if (const wxChar m = MnemonicOf(control->GetLabel())) used.insert(m);
    for (wxWindow* window : windows) {
        auto* button = dynamic_cast<wxButton*>(window);
        if (!button || MnemonicOf(button->GetLabel())) continue;
        const wxString text = button->GetLabel();
        for (std::size_t i = 0; i < text.length(); ++i) {
            const int c = static_cast<int>(text[i]);
            if (c > 127 || !std::isalnum(c) || used.count(static_cast<wxChar>(std::tolower(c)))) continue;
            used.insert(static_cast<wxChar>(std::tolower(c)));
            button->SetLabel(text.substr(0, i) + "&" + text.substr(i));
            break;
        }
    }
}

// Placed buttons (not in a sizer, which orders them for GTK itself) of one
// row swap places when the cancelling one stands right of the affirmative
// one; Tab follows.
void CancelLeftOfAffirmative(wxDialog& dialog)
{
    auto* affirmative = dynamic_cast<wxButton*>(dialog.FindWindow(dialog.GetAffirmativeId()));
    const int escape = dialog.GetEscapeId() == wxID_ANY ? wxID_CANCEL : dialog.GetEscapeId();
    auto* cancel = dynamic_cast<wxButton*>(dialog.FindWindow(escape));
    if (!affirmative || !cancel || affirmative->GetContainingSizer() || cancel->GetContainingSizer()) return;
    const wxPoint a = affirmative->GetPosition(), c = cancel->GetPosition();
    if (a.y != c.y || c.x < a.x) return;
    affirmative->Move(c);
    cancel->Move(a);
    cancel->MoveBeforeInTabOrder(affirmative);
}

wxButton* DefaultButton(wxDialog& dialog)
{
    if (auto* button = dynamic_cast<wxButton*>(dialog.GetDefaultItem())) return button;
    return dynamic_cast<wxButton*>(dialog.FindWindow(dialog.GetAffirmativeId()));
}

// Return in a field (a list or a line of text) presses the default button,
// as it does in GTK's dialogs; a focused button presses itself.
void OnCharHook(wxDialog& dialog, wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    auto* text = dynamic_cast<wxTextCtrl*>(focus);
    wxButton* button = DefaultButton(dialog);
    if (dynamic_cast<wxButton*>(focus) || (text && text->IsMultiLine()) || !button || !button->IsShown() ||
        !button->IsEnabled()) {
        event.Skip();
        return;
    }
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->ProcessWindowEvent(press);
}

}  // namespace

void ApplyDialogManners(wxDialog& dialog)
{
    GtkWidget* widget = dialog.GetHandle();
    if (!widget || g_object_get_data(G_OBJECT(widget), kPreparedKey)) return;
    g_object_set_data(G_OBJECT(widget), kPreparedKey, GINT_TO_POINTER(1));

    SetAccessibleRole(&dialog, AccessibleRole::Dialog);
    std::vector<wxWindow*> windows;
    Collect(&dialog, windows);
    LabelFields(windows);
    GiveButtonsMnemonics(windows);
    CancelLeftOfAffirmative(dialog);
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) { OnCharHook(dialog, event); });
}
