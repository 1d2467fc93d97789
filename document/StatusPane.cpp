/*
 * Keeps one text and paints it in the parent's font and colours, so that the pane blends into the
 * bar. SetText is the single entry for a change: it stores the text, requests a repaint and
 * updates the accessible name.
 */
#include "document/StatusPane.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>

#include "document/AccessibleText.h"

CStatusPane::CStatusPane(wxWindow* parent, bool ellipsize)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      m_ellipsize(ellipsize)
{
    // wxAutoBufferedPaintDC requires this style; OnPaint therefore has to clear the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CStatusPane::OnPaint, this);
    SetAccessibleRole(this, AccessibleRole::Label);
}

void CStatusPane::SetText(const wxString& text)
{
    if (text == m_text) return;
    m_text = text;
    if (m_ellipsize) SetToolTip(text);   // the whole of a text shown cut short
    Refresh();
    SetAccessibleName(this, text.utf8_string());
}

void CStatusPane::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (m_text.empty()) return;
    dc.SetFont(GetParent()->GetFont());
    dc.SetTextForeground(GetParent()->GetForegroundColour());
    const wxSize size = GetClientSize();
    // Ellipsize measures with the DC's font, so SetFont must come first.
    const wxString shown =
        m_ellipsize ? wxControl::Ellipsize(m_text, dc, wxELLIPSIZE_END, size.x - kTextMargin) : m_text;
    dc.DrawText(shown, kTextMargin, (size.y - dc.GetCharHeight()) / 2 + 1);
}
