// The waveform above the position slider in the running window: the sound
// drawn where its samples are (read back from the screen), the position line
// at its pixel, clicks seeking as the slider's drag does, the zoom limits and
// the wheel, following play, Home and End, redrawing after an edit and its
// undo, long sounds summarised beside the UI thread, and what assistive
// technologies read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <wx/uiaction.h>

#include "core/Block.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "tests/gui/ScreenCapture.h"
#include "tests/view/WaveformFixture.h"
#include "view/TimeText.h"
#include "document/AccessibleText.h"

using namespace waveform_test;

namespace {

// A second of silence, then a second of a square wave at +/- `level`.
std::vector<std::int16_t> SilenceThenSquare(std::int16_t level)
{
    std::vector<std::int16_t> s(2 * kRate, 0);
    for (int i = kRate; i < 2 * kRate; ++i) s[static_cast<std::size_t>(i)] = (i / 20) % 2 ? level : -level;
    return s;
}

wxColour PixelAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

class WaveformTest : public WaveformWindowTest {
protected:
    // The wave area as it is on the screen.
    wxImage Shot(const std::string& name)
    {
        gui::ShowInCorner(session.Frame());
        wxImage image = gui::CaptureClient(&Wave(), name, Wave().GetWaveArea());
        EXPECT_TRUE(image.IsOk());
        return image;
    }
    // The y of a sample value in the wave area's pixels, as the view maps it.
    int YOf(double value)
    {
        const int height = Wave().GetWaveArea().height;
        return height / 2 - static_cast<int>(std::lround(value * std::max(1, (height - 2) / 2) / 32768.0));
    }
    // A click at the wave area's pixel column `x`, with the real mouse.
    void ClickAt(int x)
    {
        const wxRect area = Wave().GetWaveArea();
        const wxPoint screen = Wave().ClientToScreen(wxPoint(x, area.y + area.height / 4));
        wxUIActionSimulator mouse;
        mouse.MouseMove(screen);
        session.Pump();
        mouse.MouseClick();
        session.WaitFor([] { return false; }, std::chrono::milliseconds(100));
    }
};

}  // namespace

// The same sound in the three codings: silence is drawn as the centre line
// alone, the square wave fills up to its level and not beyond, and the
// position line stands on the pixel of its time.
TEST_F(WaveformTest, DrawsTheSamplesWhereTheyAreAndThePositionLineAtItsPixel)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screenshot tool";
    const std::int16_t level = 16000;
    for (int tag : {WAVE_FORMAT_PCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}) {
        SCOPED_TRACE(tag);
        OpenSound(WriteSamples(folder / ("square" + std::to_string(tag) + ".wav"), SilenceThenSquare(level), tag));
        ASSERT_EQ(Wave().GetFrames(), 2u * kRate);
        const wxImage image = Shot(tag == WAVE_FORMAT_PCM ? "waveform-sound" : "waveform-sound-" + std::to_string(tag));
        ASSERT_TRUE(image.IsOk());
        const int width = image.GetWidth();
        const int onset = Wave().XOf(1000);
        ASSERT_GT(onset, width / 3);
        ASSERT_LT(onset, 2 * width / 3);
        const wxColour background = PixelAt(image, 2, 1);
        const wxColour centre = PixelAt(image, 2, YOf(0));
        EXPECT_GT(gui::ColourDistance(image, 2, YOf(0), background), 30) << "the centre line";
        for (int x = 3; x < width - 3; x += 7) {
            if (std::abs(x - onset) <= 2) continue;
            const bool loud = x > onset;
            SCOPED_TRACE(x);
            // Half way to the level: drawn only where the sound is.
            EXPECT_EQ(gui::ColourDistance(image, x, YOf(level / 2), background) > 30, loud);
            EXPECT_EQ(gui::ColourDistance(image, x, YOf(-level / 2), background) > 30, loud);
            // Past the level (with a pixel for rounding): nothing.
            EXPECT_LT(gui::ColourDistance(image, x, YOf(level * 1.15), background), 30);
            EXPECT_LT(gui::ColourDistance(image, x, YOf(-level * 1.15), background), 30);
            if (!loud) {
                EXPECT_LT(gui::ColourDistance(image, x, YOf(0), centre), 30);
            }
        }
    }

    // The line: a click in the silence puts it there.
    ClickAt(Wave().GetWaveArea().width / 4);
    const auto position = static_cast<std::uint32_t>(Slider().GetValue());
    ASSERT_GT(position, 0u);
    const int x = Wave().XOf(position);
    EXPECT_EQ(x, Wave().GetWaveArea().width / 4);
    const wxImage image = Shot("waveform-position");
    const wxColour background = PixelAt(image, 2, 1);
    EXPECT_GT(gui::ColourDistance(image, x, YOf(level / 2), background), 100);
    EXPECT_LT(gui::ColourDistance(image, x - 3, YOf(level / 2), background), 30);
    EXPECT_LT(gui::ColourDistance(image, x + 3, YOf(level / 2), background), 30);
}

// A click and a drag of the slider to the same place leave the same state
// behind: slider, device, position pane and every command's enabling. A
// sound that was paused stays paused at the place picked, so it can be cut
// there.
TEST_F(WaveformTest, ClicksSeekAsTheSliderDoesAndKeepAPauseForCutting)
{
    OpenSound(WriteSamples(folder / "square.wav", SilenceThenSquare(8000)));
    const int x = Wave().GetWaveArea().width * 3 / 4;
    const std::uint32_t target = Wave().PositionAt(x);
    const std::vector<int> commands{ID_SOUND_PLAY,   ID_SOUND_PAUSE,         ID_SOUND_STOP,
                                    ID_SOUND_REWIND, ID_SOUND_RECORD,        ID_SOUND_DELETE_BEFORE,
                                    ID_SOUND_DELETE_AFTER, ID_EDIT_UNDO};
    struct Seen {
        int slider;
        std::string mode;
        int device;
        wxString pane;
        std::vector<bool> enabled;
        bool operator==(const Seen&) const = default;
    };
    auto look = [&] {
        Seen seen{Slider().GetValue(), Ask("status snd mode"), AskNumber("status snd position"),
                  session.PaneText(ID_INDICATOR_POSITION), {}};
        for (int id : commands) seen.enabled.push_back(session.IsEnabled(id));
        return seen;
    };

    // At rest, and while playing: exactly the slider's drag.
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        auto start = [&] {
            session.Command(ID_SOUND_STOP);
            if (playing) {
                session.Command(ID_SOUND_PLAY);
                ASSERT_TRUE(session.WaitFor([] { return AskNumber("status snd position") > 100; }));
            }
        };
        start();
        ClickAt(x);
        session.WaitFor([] { return false; }, std::chrono::milliseconds(200));
        const Seen clicked = look();
        start();
        gui::DragSlider(Slider(), static_cast<int>(target));
        session.WaitFor([] { return false; }, std::chrono::milliseconds(200));
        const Seen dragged = look();
        EXPECT_EQ(clicked.slider, static_cast<int>(target));
        EXPECT_TRUE(clicked == dragged) << clicked.slider << " " << clicked.mode << " / " << dragged.slider << " "
                                        << dragged.mode;
        EXPECT_EQ(clicked.pane, TimeTextWithTenths(target));
    }

    // Paused: pick a place, cut after it.
    session.Command(ID_SOUND_STOP);
    PlayAndPauseAfter(session, 200);
    ClickAt(x);
    ASSERT_TRUE(session.WaitFor([] { return Ask("status snd mode") == kMciModePaused; }));
    EXPECT_EQ(AskNumber("status snd position"), static_cast<int>(target));
    EXPECT_EQ(Slider().GetValue(), static_cast<int>(target));
    ASSERT_TRUE(session.IsEnabled(ID_SOUND_DELETE_AFTER));
    session.Command(ID_SOUND_DELETE_AFTER);
    EXPECT_EQ(View().GetLength(), target);
    EXPECT_NEAR(static_cast<double>(Wave().GetFrames()), target * 8.0, 8);
}

TEST_F(WaveformTest, ZoomsFromTheWholeSoundDownToSingleSamplesAroundThePointer)
{
    OpenSound(WriteSamples(folder / "square.wav", SilenceThenSquare(8000)));
    CWaveformView& wave = Wave();
    const double whole = static_cast<double>(wave.GetFrames()) / wave.GetWaveArea().width;
    EXPECT_DOUBLE_EQ(wave.GetFramesPerPixel(), whole);
    EXPECT_FALSE(session.IsEnabled(ID_VIEW_ZOOM_OUT));
    EXPECT_FALSE(wave.GetScrollBar()->IsEnabled());

    // Zooming at a pixel keeps the frame under it there.
    const int x = wave.GetWaveArea().width / 3;
    const double anchor = wave.GetFirstFrame() + x * wave.GetFramesPerPixel();
    for (int i = 0; i < 40; ++i) wave.ZoomAt(2, x);
    EXPECT_DOUBLE_EQ(wave.GetFramesPerPixel(), 1 / CWaveformView::kMaxPixelsPerFrame) << "single samples";
    EXPECT_NEAR(wave.GetFirstFrame() + x * wave.GetFramesPerPixel(), anchor, 1);
    EXPECT_FALSE(session.IsEnabled(ID_VIEW_ZOOM_IN));
    EXPECT_TRUE(wave.GetScrollBar()->IsEnabled());
    if (gui::HaveScreenCapture()) Shot("waveform-zoomed-to-samples");

    // The wheel scrolls in time, Ctrl+wheel zooms out around the pointer.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_x = x;
    const double first = wave.GetFirstFrame();
    wave.ProcessWindowEvent(wheel);
    EXPECT_GT(wave.GetFirstFrame(), first);
    wheel.m_controlDown = true;
    const double perPixel = wave.GetFramesPerPixel();
    wave.ProcessWindowEvent(wheel);
    EXPECT_DOUBLE_EQ(wave.GetFramesPerPixel(), 2 * perPixel);

    // The menu's commands and the +/- keys; out no further than the whole.
    session.Command(ID_VIEW_ZOOM_IN);
    EXPECT_DOUBLE_EQ(wave.GetFramesPerPixel(), perPixel);
    wxKeyEvent minus(wxEVT_KEY_DOWN);
    minus.m_keyCode = '-';
    wave.ProcessWindowEvent(minus);
    EXPECT_DOUBLE_EQ(wave.GetFramesPerPixel(), 2 * perPixel);
    for (int i = 0; i < 40; ++i) session.Command(ID_VIEW_ZOOM_OUT);
    EXPECT_DOUBLE_EQ(wave.GetFramesPerPixel(), whole);
    EXPECT_EQ(wave.GetFirstFrame(), 0);
    session.Command(ID_VIEW_ZOOM_IN);
    session.Command(ID_VIEW_ZOOM_FIT);
    EXPECT_DOUBLE_EQ(wave.GetFramesPerPixel(), whole);

    // Drawn zoomed in, a sample per 8 pixels: the square is a trace at one
    // level or the other, joined by its steps.
    if (gui::HaveScreenCapture()) {
        for (int i = 0; i < 40; ++i) wave.ZoomAt(2, wave.XOf(1500));
        const wxImage image = Shot("waveform-zoomed-in");
        ASSERT_TRUE(image.IsOk());
        const wxColour background = PixelAt(image, 2, 1);
        int up = 0, down = 0;
        for (int col = 0; col < image.GetWidth(); ++col) {
            const bool high = gui::ColourDistance(image, col, YOf(8000), background) > 30;
            const bool low = gui::ColourDistance(image, col, YOf(-8000), background) > 30;
            const bool between = gui::ColourDistance(image, col, YOf(4000), background) > 30;
            up += high && !low && !between;
            down += low && !high && !between;
        }
        EXPECT_GT(up, 40) << "columns with the wave's upper half only";
        EXPECT_GT(down, 40) << "columns with the wave's lower half only";
    }
}

// Home and End go to the ends as Rewind and a seek to the end do; zoomed in,
// playing past the visible part pages the view after the line.
TEST_F(WaveformTest, HomeEndAndFollowingPlay)
{
    OpenSound(gui::WriteToneWave(folder / "tone.wav", 3.0));
    CWaveformView& wave = Wave();
    wave.SetFocus();
    wxKeyEvent end(wxEVT_KEY_DOWN);
    end.m_keyCode = WXK_END;
    wave.ProcessWindowEvent(end);
    EXPECT_EQ(Slider().GetValue(), 3000);
    wxKeyEvent home(wxEVT_KEY_DOWN);
    home.m_keyCode = WXK_HOME;
    wave.ProcessWindowEvent(home);
    EXPECT_EQ(Slider().GetValue(), 0);
    EXPECT_EQ(wave.GetPosition(), 0u);

    // About half a second in view.
    while (wave.GetFramesPerPixel() * wave.GetWaveArea().width > 4000) wave.ZoomAt(2, 0);
    ASSERT_EQ(wave.GetFirstFrame(), 0);
    session.Command(ID_SOUND_PLAY);
    ASSERT_TRUE(session.WaitFor([] { return AskNumber("status snd position") > 1500; }));
    session.Command(ID_SOUND_PAUSE);
    const auto paused = static_cast<std::uint32_t>(AskNumber("status snd position"));
    EXPECT_TRUE(session.WaitFor([&] { return wave.GetPosition() == paused; }));
    const int x = wave.XOf(paused);
    EXPECT_GT(wave.GetFirstFrame(), 8000);
    EXPECT_GE(x, wave.GetWaveArea().GetLeft());
    EXPECT_LE(x, wave.GetWaveArea().GetRight());
}

// Playing a short sound, the line moves in steps small enough to be seen as
// motion (several a second), Pause leaves it where the sound paused and
// Stop takes it back to the start, both at once.
TEST_F(WaveformTest, TheLineMovesWhilePlayingAndPauseAndStopPlaceItAtOnce)
{
    OpenSound(gui::WriteToneWave(folder / "tone.wav", 3.0));
    CWaveformView& wave = Wave();
    session.Command(ID_SOUND_PLAY);
    ASSERT_TRUE(session.WaitFor([] { return AskNumber("status snd position") > 300; }));
    std::vector<std::uint32_t> seen{wave.GetPosition()};
    session.WaitFor(
        [&] {
            if (wave.GetPosition() != seen.back()) seen.push_back(wave.GetPosition());
            return false;
        },
        std::chrono::milliseconds(1000));
    EXPECT_GE(seen.size(), 6u) << "line positions seen in a second of playing";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const int widest = static_cast<int>(wave.GetWaveArea().width / 8);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(wave.XOf(seen[i]) - wave.XOf(seen[i - 1]), widest) << "a step of the line, in pixels";

    session.Command(ID_SOUND_PAUSE);
    EXPECT_EQ(wave.GetPosition(), static_cast<std::uint32_t>(AskNumber("status snd position")));
    session.Pump();
    const std::string description = GetAccessibleDescription(&wave);
    EXPECT_NE(description.find(TimeTextWithTenths(wave.GetPosition())), std::string::npos)
        << "at rest assistive technologies hear where the line stands: " << description;
    session.Command(ID_SOUND_PLAY);
    ASSERT_TRUE(session.WaitFor([&] { return wave.GetPosition() > seen.back() + 100; }));
    session.Command(ID_SOUND_STOP);
    EXPECT_EQ(wave.GetPosition(), 0u);
}

// The line's steps while playing repaint its old place and its new one: what
// is on the screen then is what a whole new picture shows.
TEST_F(WaveformTest, TheMovingLineLeavesNothingBehindOnTheScreen)
{
    if (!gui::HaveScreenCapture()) GTEST_SKIP() << "no screenshot tool";
    OpenSound(WriteSamples(folder / "square.wav", SilenceThenSquare(12000)));
    gui::ShowInCorner(session.Frame());
    session.Command(ID_SOUND_PLAY);
    ASSERT_TRUE(session.WaitFor([] { return AskNumber("status snd position") > 900; }));
    session.Command(ID_SOUND_PAUSE);
    const wxImage stepped = gui::CaptureClient(&Wave(), "waveform-line-stepped", Wave().GetWaveArea());
    Wave().Refresh();
    const wxImage redrawn = gui::CaptureClient(&Wave(), "waveform-line-redrawn", Wave().GetWaveArea());
    ASSERT_TRUE(stepped.IsOk());
    ASSERT_TRUE(redrawn.IsOk());
    EXPECT_EQ(gui::DifferingPixels(stepped, redrawn), 0) << "pixels left from the line's earlier places";
}

// Every change of the sound is drawn: a cut, its undo and redo.
TEST_F(WaveformTest, FollowsEditsAndTheirUndo)
{
    OpenSound(gui::WriteToneWave(folder / "tone.wav", 3.0));
    const int at = PlayAndPauseAfter(session, 1000);
    session.Command(ID_SOUND_DELETE_AFTER);
    EXPECT_NEAR(static_cast<double>(Wave().GetFrames()), at * 8.0, 8);
    session.Command(ID_EDIT_UNDO);
    EXPECT_EQ(Wave().GetFrames(), 3u * kRate);
    session.Command(ID_EDIT_REDO);
    EXPECT_NEAR(static_cast<double>(Wave().GetFrames()), at * 8.0, 8);
    session.prompts.messageAnswers.push_back(wxNO);   // the cut is not kept
    session.Command(ID_FILE_NEW);
    EXPECT_EQ(Wave().GetFrames(), 0u);
}

// A long sound is summarised on a thread of its own: the open returns before
// the summary is there, and it is drawn once it is.
TEST_F(WaveformTest, ALongSoundIsSummarisedBesideTheWindow)
{
    const fs::path path = folder / "long.wav";
    {
        std::vector<std::int16_t> samples(10 * 60 * kRate);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(i % 4000 < 2000 ? 12000 : -12000);
        WriteSamples(path, samples);
    }
    ASSERT_GT(fs::file_size(path), CWaveformView::kBuildBesideBytes);
    ASSERT_NE(session.App().OpenDocumentFile(path.string()), nullptr);
    EXPECT_FALSE(Wave().IsSummaryReady()) << "delivered to the window's own events only";
    ASSERT_TRUE(session.WaitFor([&] { return Wave().IsSummaryReady(); }));
    EXPECT_EQ(Wave().GetFrames(), 10u * 60 * kRate);
    const EnvelopeBlock whole = Wave().GetSummary().Span(0, Wave().GetFrames(), 1u << 20);
    EXPECT_EQ(whole.high, 12000);
    EXPECT_EQ(whole.low, -12000);
}

TEST_F(WaveformTest, TellsAssistiveTechnologiesItsNameAndThePosition)
{
    EXPECT_EQ(GetAccessibleName(&Wave()), CWaveformView::kAccessibleName);
    OpenSound(gui::WriteToneWave(folder / "tone.wav", 3.0));
    gui::DragSlider(Slider(), 1500);
    session.Pump();
    const std::string description = GetAccessibleDescription(&Wave());
    EXPECT_NE(description.find(TimeTextWithTenths(1500)), std::string::npos) << description;
    EXPECT_NE(description.find(TimeTextWithTenths(3000)), std::string::npos) << description;
}
