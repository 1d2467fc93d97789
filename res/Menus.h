#pragma once
// Menu 128, accelerators 128 and toolbar 128 of the main frame.

#include <span>
#include <string_view>

#include <wx/accel.h>
#include <wx/menu.h>

// The menu bar; the recent-file entries are inserted before "Exit" later.
wxMenuBar* LoadMainMenu();
// Edit > Undo and Redo; with a step they name it ("&Undo Delete Before").
inline constexpr const char* kUndoLabel = "&Undo\tCtrl+Z";
inline constexpr const char* kRedoLabel = "&Redo\tCtrl+Y";
wxString UndoRedoLabel(bool redo, std::string_view stepName);
// Keys that no menu label carries (the labels bring their own).
wxAcceleratorTable LoadMainAccelerators();

struct ToolbarButton {
    int id;                 // 0: a separator
    const char* iconName;   // icon-theme name of the picture
    // What the picture shows, said after the command's name where the
    // command has a second button.
    const char* pictureWord = nullptr;
};
std::span<const ToolbarButton> MainToolbarButtons();
// Buttons are drawn at this size.
inline constexpr int kToolbarButtonWidth = 16;
inline constexpr int kToolbarButtonHeight = 15;
