#pragma once
// Turns a control of a dialog template into a wx control on `parent`, placed
// in dialog units converted with the parent's font.

#include <wx/window.h>

#include "res/Forms.h"

wxWindow* CreateTemplateControl(wxWindow* parent, const ControlTemplate& control);
// Converts a rectangle of dialog units with `window`'s font.
wxRect DialogUnitsToPixels(wxWindow* window, int x, int y, int cx, int cy);
// A dialog made from a layout grows to hold every control with the
// layout's margin, where the desktop's text made some larger.
void GrowToHoldControls(wxWindow* dialog);
