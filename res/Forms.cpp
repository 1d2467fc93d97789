/*
 * Holds the layouts as constant tables: an array of controls for each window, and kDialogs, which
 * ties each array to its id, size and caption. FindDialogTemplate searches kDialogs by id. The
 * templates only point to the control arrays and texts, which is sound because these last as long
 * as the program.
 */
#include "res/Forms.h"

#include <array>

#include "res/Resource.h"

namespace {

// The controls in the order the view binds them.
constexpr std::array kFormControls{
    ControlTemplate{IDC_SLIDER_OUT_VOLUME, ControlKind::VerticalSlider, 311, 18, 31, 98, {}},
    ControlTemplate{IDC_SLIDER_IN_VOLUME, ControlKind::VerticalSlider, 250, 18, 31, 98, {}},
    ControlTemplate{IDC_LINE_RIGHT, ControlKind::EtchedVerticalLine, 305, 0, 1, 118, {}},
    ControlTemplate{IDC_LINE_LEFT, ControlKind::EtchedVerticalLine, 243, 0, 1, 118, {}},
    ControlTemplate{IDC_STATIC_OUT_NAME, ControlKind::CentredText, 310, 6, 51, 8, {}},
    ControlTemplate{IDC_STATIC_IN_NAME, ControlKind::CentredText, 249, 6, 52, 8, {}},
    ControlTemplate{IDC_PROGRESS_OUT_PEAK, ControlKind::LevelMeter, 345, 23, 19, 89, {}},
    ControlTemplate{IDC_PROGRESS_IN_PEAK, ControlKind::LevelMeter, 285, 23, 19, 89, {}},
    ControlTemplate{IDC_SLIDER_POSITION, ControlKind::HorizontalSlider, 5, 98, 232, 15, {}},
};

// The OK button ends at 50 + 14 = 64 units; with a margin of 7 that is the full height of 71, so a
// taller button needs a taller window.
constexpr std::array kAboutControls{
    ControlTemplate{IDB_ABOUT_PICTURE, ControlKind::Picture, 9, 9, 36, 32, "128"},   // the program's icon
    ControlTemplate{IDC_ABOUT_VERSION, ControlKind::LeftText, 54, 11, 119, 8, {}},
    ControlTemplate{-1, ControlKind::LeftText, 53, 25, 163, 19,
                    "G.711 A-law and u-law converter\n"
                    "and editor for telephone sound."},
    ControlTemplate{1, ControlKind::DefaultButton, 86, 50, 50, 14, "OK"},
};

// Ids 1 and 2 are turned into the standard OK and Cancel ids when the buttons are made.
constexpr std::array kAudioSourceControls{
    ControlTemplate{-1, ControlKind::LeftText, 12, 11, 113, 8, "Select an audio source from the list:"},
    ControlTemplate{IDC_SOURCE_LIST, ControlKind::DropDownList, 13, 28, 146, 50, {}},
    ControlTemplate{1, ControlKind::DefaultButton, 50, 57, 50, 14, "OK"},
    ControlTemplate{2, ControlKind::Button, 108, 57, 50, 14, "Cancel"},
};

constexpr std::array kDialogs{
    DialogTemplate{IDD_PELORAND_FORM, 365, 119, {}, kFormControls},
    DialogTemplate{IDD_ABOUTBOX, 221, 71, "About Pelorand", kAboutControls},
    DialogTemplate{IDD_AUDIO_SOURCE, 172, 79, "Audio Source Selection", kAudioSourceControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id)
{
    // The first match wins, so an id must stand in the table once. The pointer stays valid for the
    // whole run.
    for (const auto& dialog : kDialogs)
        if (dialog.id == id) return &dialog;
    return nullptr;
}
