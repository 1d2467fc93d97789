#pragma once
// Dialog and form layouts in dialog units: the About box (100) and the
// sound view's form (101). Built into windows by res/DialogBuilder.h.

#include <span>
#include <string_view>

enum class ControlKind {
    HorizontalSlider,      // tick marks on top, no automatic ticks
    VerticalSlider,        // tick marks on both sides, automatic ticks
    LevelMeter,            // a peak meter with its scale: made by the view, not here
    CentredText,
    LeftText,
    EtchedVerticalLine,
    Picture,               // an icon resource drawn at the control's size
    DefaultButton,
    Button,
    DropDownList,
};

struct ControlTemplate {
    int id;                // -1: a control nobody addresses
    ControlKind kind;
    int x, y, cx, cy;      // dialog units
    std::string_view text; // caption, or the icon id as text for Picture
};

struct DialogTemplate {
    int id;
    int cx, cy;            // dialog units
    std::string_view caption;
    std::span<const ControlTemplate> controls;
};

// The template with that id; nullptr when there is none.
const DialogTemplate* FindDialogTemplate(int id);
