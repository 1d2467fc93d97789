#pragma once
// Pictures of what is on the private display: a window is moved where no
// other test's window is, painted, and a part of the screen read back as the
// user would see it. Each picture is also kept under <build>/screenshots.

#include <string>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxWindow;

namespace gui {

bool HaveScreenCapture();
// Moves the top-level window `frame` to the display's bottom right corner
// and lets it paint.
void ShowInCorner(wxWindow* frame);
// The screen's pixels of `window`'s client area (or `part` of it, in its
// client pixels), saved as `name`.png; an empty image when capturing failed.
// `settle` first lets the program paint (not inside a running command).
wxImage CaptureClient(wxWindow* window, const std::string& name, wxRect part = wxRect(), bool settle = true);
// How many pixels differ between two pictures of one size (all, when the sizes differ).
long DifferingPixels(const wxImage& a, const wxImage& b);
// How far the pixel at (x, y) is from colour `c`: the sum of the three
// channels' differences.
int ColourDistance(const wxImage& image, int x, int y, const wxColour& c);

}  // namespace gui
