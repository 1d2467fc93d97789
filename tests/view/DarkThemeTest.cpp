// The window under a dark desktop theme (this program runs with
// GTK_THEME=Adwaita:dark): the waveform's pane is dark like the theme's
// windows, and the sound, the centre line, the position line and the ruler
// stand out from it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/gui/ScreenCapture.h"
#include "tests/record/EditTestSupport.h"

using namespace edit_test;

namespace {

double Luminance(const wxImage& image, int x, int y)
{
    return 0.299 * image.GetRed(x, y) + 0.587 * image.GetGreen(x, y) + 0.114 * image.GetBlue(x, y);
}

class DarkThemeTest : public gui::AppTest {};

}  // namespace

TEST_F(DarkThemeTest, TheWaveformIsDarkAndReadable)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screenshot tool";
    const char* theme = std::getenv("GTK_THEME");
    ASSERT_TRUE(theme && std::string(theme).find("dark") != std::string::npos);
    Open(session, gui::WriteToneWave(folder / "tone.wav", 3.0));
    CWaveformView& wave = *View().GetWaveform();
    ASSERT_TRUE(session.WaitFor([&] { return wave.IsSummaryReady(); }));
    gui::DragSlider(*ViewTestAccess::PositionSlider(View()), 1500);
    gui::ShowInCorner(session.Frame());
    gui::CaptureClient(session.Frame(), "main-window-dark-theme");
    const wxImage image = gui::CaptureClient(&wave, "waveform-dark-theme");
    ASSERT_TRUE(image.IsOk());

    const wxRect area = wave.GetWaveArea();
    const int top = area.y + 2;          // above the tone (0.3 of full scale)
    const int middle = area.y + area.height / 2;
    const int line = wave.XOf(1500);
    const int calm = line + 20;
    EXPECT_LT(Luminance(image, calm, top), 100) << "a dark pane";
    EXPECT_GT(std::abs(Luminance(image, calm, middle) - Luminance(image, calm, top)), 40) << "the sound";
    EXPECT_GT(Luminance(image, line, top) - Luminance(image, calm, top), 120) << "the position line";
    // The ruler's labels: some pixels of its strip are far lighter than it.
    const wxRect ruler = wave.GetRulerArea();
    double darkest = 255, lightest = 0;
    for (int x = ruler.x; x < ruler.GetRight(); ++x)
        for (int y = ruler.y; y < ruler.GetBottom(); ++y) {
            darkest = std::min(darkest, Luminance(image, x, y));
            lightest = std::max(lightest, Luminance(image, x, y));
        }
    EXPECT_GT(lightest - darkest, 120);
}
