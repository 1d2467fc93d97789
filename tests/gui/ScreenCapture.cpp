/*
 * Takes pictures of the X display's root window with ImageMagick's import and compares their
 * pixels. A test shows its frame in the corner first, then captures a part of it, which is turned
 * into screen coordinates for the crop. Because the screen itself is read, anything covering the
 * window would be in the picture too.
 */
#include "tests/gui/ScreenCapture.h"

#include <cstdlib>
#include <filesystem>

#include <wx/window.h>

#include "tests/gui/GuiHarness.h"

namespace gui {

bool HaveScreenCapture() { return std::system("command -v import >/dev/null 2>&1") == 0; }

void ShowInCorner(wxWindow* frame)
{
    auto& session = AppSession::Get();
    const wxSize screen = wxGetDisplaySize();
    const wxPoint corner(screen.x - frame->GetSize().x, screen.y - frame->GetSize().y);
    frame->Move(corner);
    frame->Raise();
    session.WaitFor([&] { return frame->GetScreenPosition() == corner; }, std::chrono::seconds(2));
    // The condition never holds, so this waits out its full time, leaving the window time to paint
    // after the move.
    session.WaitFor([] { return false; }, std::chrono::milliseconds(300));
}

wxImage CaptureClient(wxWindow* window, const std::string& name, wxRect part, bool settle)
{
    if (settle) AppSession::Get().WaitFor([] { return false; }, std::chrono::milliseconds(150));
    if (part.IsEmpty()) part = wxRect(wxPoint(0, 0), window->GetClientSize());
    const wxPoint origin = window->ClientToScreen(part.GetPosition());
    const std::filesystem::path folder = std::filesystem::path(PEL_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // An older picture of the same name must not be loaded as if it were the new one.
    std::filesystem::remove(file);
    const std::string command = "import -window root -crop " + std::to_string(part.width) + "x" +
                                std::to_string(part.height) + "+" + std::to_string(origin.x) + "+" +
                                std::to_string(origin.y) + " +repage '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
    return image;
}

long DifferingPixels(const wxImage& a, const wxImage& b)
{
    // One more than the pixels of `a`, so that a size mismatch exceeds any count possible for that
    // picture: 10 by 10 gives 101.
    if (a.GetSize() != b.GetSize()) return static_cast<long>(a.GetWidth()) * a.GetHeight() + 1;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    long differing = 0;
    for (long i = 0, n = static_cast<long>(a.GetWidth()) * a.GetHeight(); i < n; ++i, p += 3, q += 3)
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++differing;
    return differing;
}

// From 0 for the same colour to 765 (3 * 255) for black against white; alpha is ignored.
int ColourDistance(const wxImage& image, int x, int y, const wxColour& c)
{
    return std::abs(image.GetRed(x, y) - c.Red()) + std::abs(image.GetGreen(x, y) - c.Green()) +
           std::abs(image.GetBlue(x, y) - c.Blue());
}

}  // namespace gui
