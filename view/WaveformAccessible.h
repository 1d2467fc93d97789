#pragma once
// The name and description assistive technologies read for a window drawn
// by the program itself. wxWidgets has no accessibility interface on GTK, so
// this goes to the window's ATK object through the toolkit the program
// already runs on; where that is not there, nothing happens.

#include <string>

class wxWindow;

void SetAccessibleText(wxWindow* window, const std::string& name, const std::string& description);
// What the window's ATK object says now (empty when there is none).
std::string GetAccessibleName(wxWindow* window);
std::string GetAccessibleDescription(wxWindow* window);
