#pragma once
// What assistive technologies read for a window: its name, description and
// role. wxWidgets has no accessibility interface on GTK, so this goes to the
// window's ATK object, which the toolkit's bridge shows on the
// accessibility bus.

#include <string>

class wxWindow;

void SetAccessibleText(wxWindow* window, const std::string& name, const std::string& description);
void SetAccessibleName(wxWindow* window, const std::string& name);
void SetAccessibleDescription(wxWindow* window, const std::string& description);

enum class AccessibleRole { StatusBar, LevelBar, Label, Dialog };
void SetAccessibleRole(wxWindow* window, AccessibleRole role);

// What the window's ATK object says now (empty when there is none).
std::string GetAccessibleName(wxWindow* window);
std::string GetAccessibleDescription(wxWindow* window);
