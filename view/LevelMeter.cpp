#include "view/LevelMeter.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "core/LevelScale.h"
#include "document/AccessibleText.h"

namespace {

constexpr int kBorder = 1;
constexpr int kGap = 3;          // between the bar and the numbers, and above the bar
// The marks are drawn inside the bar from its right edge, so that a mark
// and the minus sign of its number never read as one dash.
constexpr int kMarkLength = 3;
constexpr double kSmallestFontPoints = 5.0;

wxString MarkText(int db) { return wxString::Format("%d", db); }

}  // namespace

CLevelMeter::CLevelMeter(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                         const std::string& accessibleName)
    : wxWindow(parent, id, position, size, wxFULL_REPAINT_ON_RESIZE),
      m_accessibleName(accessibleName),
      m_clipTimer(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CLevelMeter::OnPaint, this);
    Bind(wxEVT_SIZE, &CLevelMeter::OnSize, this);
    Bind(wxEVT_TIMER, &CLevelMeter::OnClipTimer, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CLevelMeter::OnThemeChange, this);
    Bind(wxEVT_DPI_CHANGED, &CLevelMeter::OnThemeChange, this);
    SetAccessibleRole(this, AccessibleRole::LevelBar);
    UpdateAccessibleValue();
}

void CLevelMeter::SetRange(int range)
{
    m_range = std::max(0, range);
    m_value = std::min(m_value, m_range);
    m_drawnRows = -1;
    Refresh();
    UpdateAccessibleValue();
}

void CLevelMeter::SetValue(int value)
{
    m_value = std::clamp(value, 0, m_range);
    if (level_scale::IsFullScale(m_value, m_range)) {
        // Each peak at full scale keeps the mark lit for the whole hold again.
        m_clipTimer.StartOnce(level_scale::kClipHoldMs);
        if (!m_clipLit) {
            m_clipLit = true;
            RefreshRect(GetClipRect());
        }
    }
    if (FilledRows() != m_drawnRows) RefreshRect(GetBarRect());
    UpdateAccessibleValue();
}

bool CLevelMeter::Enable(bool enable)
{
    const bool changed = wxWindow::Enable(enable);
    if (changed) Refresh();
    return changed;
}

void CLevelMeter::OnThemeChange(wxEvent& event)
{
    m_scale.reset();
    Refresh();
    event.Skip();
}

void CLevelMeter::OnClipTimer(wxTimerEvent&)
{
    m_clipLit = false;
    RefreshRect(GetClipRect());
}

void CLevelMeter::OnSize(wxSizeEvent& event)
{
    m_drawnRows = -1;
    m_scale.reset();
    Refresh();
    event.Skip();
}

// The numbers are drawn smaller than the window's text, and smaller still
// where the widest of them would not fit beside the bar. Found once for each
// size and font; a paint only draws.
const CLevelMeter::Scale& CLevelMeter::GetScale() const
{
    if (m_scale) return *m_scale;
    wxClientDC dc(const_cast<CLevelMeter*>(this));
    wxFont font = GetFont();
    const int room = GetClientSize().x - GetBarRect().GetRight() - 1 - kGap;
    double points = std::max(kSmallestFontPoints, font.GetFractionalPointSize() * 0.8);
    for (;;) {
        font.SetFractionalPointSize(points);
        dc.SetFont(font);
        int width = 0;
        for (int db : level_scale::kScaleMarksDb) width = std::max(width, dc.GetTextExtent(MarkText(db)).x);
        if (width <= room || points <= kSmallestFontPoints) break;
        points = std::max(kSmallestFontPoints, points - 0.5);
    }
    Scale scale;
    scale.font = font;
    const int x = GetBarRect().GetRight() + 1 + kGap;
    for (std::size_t i = 0; i < level_scale::kScaleMarksDb.size(); ++i) {
        const int db = level_scale::kScaleMarksDb[i];
        const wxSize text = dc.GetTextExtent(MarkText(db));
        const int y = std::clamp(MarkRow(db) - text.y / 2, 0, std::max(0, GetClientSize().y - text.y));
        scale.textRects[i] = wxRect(x, y, text.x, text.y);
    }
    m_scale = scale;
    return *m_scale;
}

// The bar takes the left two fifths of the width; the
// clip mark sits on top of it.
wxRect CLevelMeter::GetBarRect() const
{
    const wxSize size = GetClientSize();
    const int width = std::max(4, size.x * 2 / 5);
    const int clip = std::max(3, width / 2);
    return {0, clip + kGap, width, std::max(1, size.y - clip - kGap)};
}

wxRect CLevelMeter::GetClipRect() const
{
    const wxRect bar = GetBarRect();
    return {bar.x, 0, bar.width, bar.y - kGap};
}

int CLevelMeter::MarkRow(int db) const
{
    const wxRect bar = GetBarRect();
    const int inner = bar.height - 2 * kBorder;
    return bar.y + kBorder + static_cast<int>(std::lround((1.0 - level_scale::MeterFraction(db)) * (inner - 1)));
}

wxRect CLevelMeter::MarkTextRect(int db) const
{
    const auto& marks = level_scale::kScaleMarksDb;
    const auto at = std::find(marks.begin(), marks.end(), db);
    return at == marks.end() ? wxRect() : GetScale().textRects[static_cast<std::size_t>(at - marks.begin())];
}

int CLevelMeter::FilledRows() const
{
    if (!IsEnabled() || m_range <= 0) return 0;
    const wxRect bar = GetBarRect();
    const int inner = bar.height - 2 * kBorder;
    const double db = level_scale::PeakDb(m_value, m_range);
    return static_cast<int>(std::lround(level_scale::MeterFraction(db) * inner));
}

void CLevelMeter::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxColour back = GetParent()->GetBackgroundColour();
    const wxColour ink = wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT);
    dc.SetBackground(wxBrush(back));
    dc.Clear();

    // The bar: a sunken well, filled from its foot.
    const wxRect bar = GetBarRect();
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(bar);
    m_drawnRows = FilledRows();
    if (m_drawnRows > 0) {
        const int inner = bar.height - 2 * kBorder;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(bar.x + kBorder, bar.y + kBorder + inner - m_drawnRows, bar.width - 2 * kBorder,
                         m_drawnRows);
    }

    // The clip mark: red while lit, an empty box otherwise.
    const wxRect clip = GetClipRect();
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(m_clipLit ? wxBrush(wxColour(220, 0, 0)) : wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(clip);

    // The scale.
    const Scale& scale = GetScale();
    dc.SetPen(wxPen(ink));
    dc.SetFont(scale.font);
    dc.SetTextForeground(ink);
    const int markX = bar.GetRight() - kBorder - kMarkLength;
    for (std::size_t i = 0; i < level_scale::kScaleMarksDb.size(); ++i) {
        const int row = MarkRow(level_scale::kScaleMarksDb[i]);
        dc.DrawLine(markX, row, markX + kMarkLength, row);   // over the fill too
        dc.DrawText(MarkText(level_scale::kScaleMarksDb[i]), scale.textRects[i].GetPosition());
    }
}

void CLevelMeter::UpdateAccessibleValue()
{
    const std::string text = level_scale::PeakText(level_scale::PeakDb(m_value, m_range));
    if (text == m_valueText) return;
    m_valueText = text;
    SetAccessibleText(this, m_accessibleName, m_valueText);
}
