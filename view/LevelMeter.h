#pragma once
// A peak meter with its scale: a bar that rises with the peak in dBFS,
// marks and numbers at 0, -6, -12, -20, -30 and -40 dBFS beside it, and a
// clip mark above it that stays lit for two seconds after a peak at full
// scale. Assistive technologies read it as a level bar named by its column,
// its value in dBFS.
//
// It takes the peak control's magnitude as a gauge takes its value: a range
// (the control's full scale) and a value within it.

#include <array>
#include <optional>
#include <string>

#include <wx/timer.h>
#include <wx/font.h>
#include <wx/window.h>

#include "core/LevelScale.h"

class CLevelMeter : public wxWindow {
public:
    CLevelMeter(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                const std::string& accessibleName);

    void SetRange(int range);
    int GetRange() const { return m_range; }
    void SetValue(int value);
    int GetValue() const { return m_value; }
    bool IsClipLit() const { return m_clipLit; }

    // Where the bar and the clip mark are drawn, in the meter's own pixels.
    wxRect GetBarRect() const;
    wxRect GetClipRect() const;
    // The pixel row of a scale mark, and the box its number is drawn in.
    int MarkRow(int db) const;
    wxRect MarkTextRect(int db) const;

    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClipTimer(wxTimerEvent& event);
    void OnThemeChange(wxEvent& event);
    // The numbers' font and where each mark's number stands.
    struct Scale {
        wxFont font;
        std::array<wxRect, level_scale::kScaleMarksDb.size()> textRects;
    };
    const Scale& GetScale() const;
    int FilledRows() const;
    void UpdateAccessibleValue();

    int m_range = 100;
    int m_value = 0;
    bool m_clipLit = false;
    int m_drawnRows = -1;
    std::string m_accessibleName;
    std::string m_valueText;
    mutable std::optional<Scale> m_scale;
    wxTimer m_clipTimer;
};
