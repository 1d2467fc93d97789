#pragma once
// One pane of the main window's status bar as a window of its own: it draws
// its text where the bar would, and assistive technologies read it as a
// label whose name is that text (the bar's own drawing exposes nothing).
// A new text is drawn and told to them at once, without a layout of the
// window.

#include <wx/window.h>

class CStatusPane : public wxWindow {
public:
    CStatusPane(wxWindow* parent, bool ellipsize);
    // Where the text starts, as the bar puts a field's text.
    static constexpr int kTextMargin = 3;

    void SetText(const wxString& text);
    const wxString& GetText() const { return m_text; }
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);

    wxString m_text;
    bool m_ellipsize;
};
