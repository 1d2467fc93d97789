// The waveform's selection in the running window: a drag with the real
// mouse draws a band whose edges stand at the pixels of its first and last
// sample (read back from the screen), a click clears it and seeks, Shift
// with a click or the keys extends it, Escape clears it, assistive
// technologies read its start, end and length, and Play plays only it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/uiaction.h>

#include "core/Block.h"
#include "core/SoundFiles.h"
#include "tests/gui/ScreenCapture.h"
#include "tests/view/WaveformFixture.h"
#include "view/TimeText.h"
#include "document/AccessibleText.h"

using namespace waveform_test;

namespace {

fs::path WriteSilence(const fs::path& path, double seconds)
{
    return WriteSamples(path, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * kRate), 0));
}

class SelectionTest : public WaveformWindowTest {
protected:
    wxPoint Screen(int x) const
    {
        auto& wave = *const_cast<SelectionTest*>(this)->View().GetWaveform();
        const wxRect area = wave.GetWaveArea();
        return wave.ClientToScreen(wxPoint(x, area.y + area.height / 4));
    }
    void Settle() { session.WaitFor([] { return false; }, std::chrono::milliseconds(100)); }
    // A press at column `from`, moved to `to` and let go, with the real mouse.
    void DragMouse(int from, int to, bool shift = false)
    {
        wxUIActionSimulator mouse;
        mouse.MouseMove(Screen(from));
        Settle();
        if (shift) mouse.KeyDown(WXK_SHIFT);
        mouse.MouseDown();
        Settle();
        for (int step = 1; step <= 4; ++step) {
            mouse.MouseMove(Screen(from + (to - from) * step / 4));
            Settle();
        }
        mouse.MouseUp();
        if (shift) mouse.KeyUp(WXK_SHIFT);
        Settle();
    }
    void Click(int x, bool shift = false) { DragMouse(x, x, shift); }
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        Wave().SetFocus();
        Settle();
        wxUIActionSimulator keys;
        keys.Char(key, modifiers);
        Settle();
    }
};

}  // namespace

// The band covers exactly the columns from the press to the pointer: the
// selection's first and last sample are drawn there, and the position
// stays where the press was.
TEST_F(SelectionTest, ADragDrawsABandFromThePressToThePointer)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screenshot tool";
    OpenSound(WriteSilence(folder / "silence.wav", 4.0));
    const int width = Wave().GetWaveArea().width;
    const int from = width / 4, to = width / 2;
    DragMouse(from, to);

    const FrameRange selection = Wave().GetSelection();
    ASSERT_FALSE(selection.Empty());
    EXPECT_EQ(Wave().XOfFrame(selection.begin), from);
    EXPECT_EQ(Wave().XOfFrame(selection.end - 1), to);
    EXPECT_EQ(Wave().XOfFrame(selection.end), to + 1);
    EXPECT_EQ(Wave().SelectionColumns(), std::make_pair(from, to));
    EXPECT_EQ(Slider().GetValue(), static_cast<int>(Wave().PositionAt(from))) << "a drag does not move the position";

    gui::ShowInCorner(session.Frame());
    const wxImage image = gui::CaptureClient(&Wave(), "selection-band", Wave().GetWaveArea());
    ASSERT_TRUE(image.IsOk());
    const int y = image.GetHeight() / 4;   // away from the centre line
    const wxColour background(image.GetRed(2, y), image.GetGreen(2, y), image.GetBlue(2, y));
    const wxColour band(image.GetRed(from + 5, y), image.GetGreen(from + 5, y), image.GetBlue(from + 5, y));
    EXPECT_GT(gui::ColourDistance(image, from + 5, y, background), 40) << "the band stands out";
    for (int x = 0; x < width; ++x) {
        const bool inside = x >= from && x <= to;
        // The position line stands at the press: it is neither colour.
        if (x == Wave().XOf(static_cast<std::uint32_t>(Slider().GetValue()))) continue;
        ASSERT_LT(gui::ColourDistance(image, x, y, inside ? band : background), 10) << "column " << x;
    }

    // A drag to the left starts the band at the pointer.
    DragMouse(to, from);
    EXPECT_EQ(Wave().SelectionColumns(), std::make_pair(from, to - 1));
}

// Zoomed in, a sample is several pixels wide: the band covers its pixels.
TEST_F(SelectionTest, ZoomedInTheBandCoversWholeSamples)
{
    OpenSound(WriteSilence(folder / "short.wav", 0.05));
    for (int i = 0; i < 6; ++i) Wave().ZoomIn();
    ASSERT_LT(Wave().GetFramesPerPixel(), 1.0);
    Wave().SetSelection({10, 12});
    const auto [left, right] = Wave().SelectionColumns();
    EXPECT_EQ(left, Wave().XOfFrame(10));
    EXPECT_EQ(right, Wave().XOfFrame(12) - 1);
    EXPECT_GT(right - left + 1, 2) << "two samples, each wider than a pixel";
}

// A click clears and seeks; Shift extends by click and by key; Escape clears.
TEST_F(SelectionTest, ClickShiftKeysAndEscape)
{
    OpenSound(WriteSilence(folder / "silence.wav", 4.0));
    const int width = Wave().GetWaveArea().width;
    DragMouse(width / 4, width / 3);
    ASSERT_TRUE(Wave().HasSelection());

    Click(width / 2);
    EXPECT_FALSE(Wave().HasSelection());
    EXPECT_EQ(Slider().GetValue(), static_cast<int>(Wave().PositionAt(width / 2)));

    // From the position to a Shift+click, then on from that end.
    Click(3 * width / 4, true);
    const FrameRange first = Wave().GetSelection();
    EXPECT_EQ(Wave().SelectionColumns(), std::make_pair(Wave().XOfFrame(first.begin), 3 * width / 4));
    EXPECT_NEAR(static_cast<double>(first.begin), Slider().GetValue() * 8.0, 8);

    const std::uint64_t step = static_cast<std::uint64_t>(std::max(1.0, std::round(Wave().GetFramesPerPixel())));
    Key(WXK_RIGHT, wxMOD_SHIFT);
    EXPECT_EQ(Wave().GetSelection(), (FrameRange{first.begin, first.end + step}));
    Key(WXK_LEFT, wxMOD_SHIFT);
    Key(WXK_LEFT, wxMOD_SHIFT);
    EXPECT_EQ(Wave().GetSelection(), (FrameRange{first.begin, first.end - step}));
    Key(WXK_END, wxMOD_SHIFT);
    EXPECT_EQ(Wave().GetSelection(), (FrameRange{first.begin, Wave().GetFrames()}));
    Key(WXK_HOME, wxMOD_SHIFT);
    EXPECT_EQ(Wave().GetSelection(), (FrameRange{0, first.begin}));
    Key(WXK_ESCAPE);
    EXPECT_FALSE(Wave().HasSelection());
}

TEST_F(SelectionTest, AssistiveTechnologiesReadStartEndAndLength)
{
    OpenSound(WriteSilence(folder / "silence.wav", 4.0));
    Wave().SetSelection({1000 * 8, 2500 * 8});
    session.Pump();
    const std::string text = TimeTextWithTenths(1000) + " - " + TimeTextWithTenths(2500) + " (" +
                             TimeTextWithTenths(1500) + ")";
    EXPECT_EQ(Wave().SelectionText(), text);
    const std::string description = GetAccessibleDescription(&Wave());
    EXPECT_NE(description.find(text), std::string::npos) << description;
    Wave().ClearSelection();
    EXPECT_EQ(GetAccessibleDescription(&Wave()).find(text), std::string::npos);
}

// Play plays the selection from its start and stops at its end.
TEST_F(SelectionTest, PlayWithASelectionStopsAtItsEnd)
{
    OpenSound(gui::WriteToneWave(folder / "tone.wav", 3.0));
    Wave().SetSelection({500 * 8, 1000 * 8});
    session.Command(ID_SOUND_PLAY);
    int highest = 0;
    ASSERT_TRUE(session.WaitFor(
        [&] {
            highest = std::max(highest, AskNumber("status snd position"));
            return Ask("status snd mode") != kMciModePlaying;
        },
        10s));
    EXPECT_GE(highest, 500);
    EXPECT_LE(highest, 1000);
}

// Start, end and length are shown at the ruler's right end while there is a
// selection, and the ruler is as before without one.
TEST_F(SelectionTest, TheRulerShowsTheSelectionWhileThereIsOne)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screenshot tool";
    OpenSound(WriteSilence(folder / "silence.wav", 4.0));
    gui::ShowInCorner(session.Frame());
    const wxRect ruler = Wave().GetRulerArea();
    const wxRect end(ruler.GetRight() - ruler.width / 3, ruler.y, ruler.width / 3, ruler.height);
    const wxImage plain = gui::CaptureClient(&Wave(), "selection-ruler-none", end);
    Wave().SetSelection({8000, 20000});
    const wxImage shown = gui::CaptureClient(&Wave(), "selection-ruler", end);
    EXPECT_GT(gui::DifferingPixels(plain, shown), 20);
    Wave().ClearSelection();
    EXPECT_EQ(gui::DifferingPixels(plain, gui::CaptureClient(&Wave(), "selection-ruler-cleared", end)), 0);
}
