#pragma once
// Menu 128, accelerators 128 and toolbar 128 of the main frame.

#include <span>

#include <wx/accel.h>
#include <wx/menu.h>

// The menu bar; the recent-file entries are inserted before "Exit" later.
wxMenuBar* LoadMainMenu();
// Keys that no menu label carries (the labels bring their own).
wxAcceleratorTable LoadMainAccelerators();

struct ToolbarButton {
    int id;                 // 0: a separator
    const char* iconName;   // icon-theme name of the picture
};
std::span<const ToolbarButton> MainToolbarButtons();
// Buttons are drawn at this size.
inline constexpr int TOOLBAR_BUTTON_WIDTH = 16;
inline constexpr int TOOLBAR_BUTTON_HEIGHT = 15;
