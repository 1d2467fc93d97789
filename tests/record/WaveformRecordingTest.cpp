// The waveform while Record runs: the sound grows on screen as it is
// recorded over the old sound and past its end, and what is drawn then is
// what the recording keeps.
#include <gtest/gtest.h>

#include <optional>

#include "core/SoundSummary.h"
#include "tests/gui/ScreenCapture.h"
#include "tests/record/EditTestSupport.h"

using namespace edit_test;

namespace {

class WaveformRecordingTest : public gui::AppTest {};

// The highest row of column `x` that is not the pane's background (the
// envelope's top), or the height when there is none.
int TopOfColumn(const wxImage& image, int x)
{
    auto differs = [&](int y) {
        return std::abs(image.GetRed(x, y) - image.GetRed(x, 0)) + std::abs(image.GetGreen(x, y) - image.GetGreen(x, 0)) +
                   std::abs(image.GetBlue(x, y) - image.GetBlue(x, 0)) > 30;
    };
    for (int y = 1; y < image.GetHeight(); ++y)
        if (differs(y)) return y;
    return image.GetHeight();
}

}  // namespace

TEST_F(WaveformRecordingTest, TheSoundGrowsOnScreenAsItIsRecordedOverAndPastTheOldOne)
{
    ASSERT_TRUE(View().CanRecord());
    ToneFeed feed;
    Open(session, gui::WriteToneWave(folder / "old.wav", 1.0));
    CWaveformView& wave = *View().GetWaveform();
    ASSERT_TRUE(session.WaitFor([&] { return wave.IsSummaryReady(); }));
    ASSERT_EQ(wave.GetFrames(), 8000u);
    gui::DragSlider(*ViewTestAccess::PositionSlider(View()), 500);
    if (gui::HaveScreenCapture()) gui::ShowInCorner(session.Frame());

    // Looked at on every tick of a timer of the test, inside the recording.
    std::vector<std::uint64_t> lengths;
    std::optional<SoundSummary> live;
    wxImage liveWave;
    std::vector<int> quietColumns, loudColumns;
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        MciSoundFrames state;
        if (MciReadFrames("sndtemp", 0, 0, state) != 0 || !state.recording) return;
        lengths.push_back(wave.GetFrames());
        if (!live && wave.GetFrames() > 12000) {
            // Drawn in order: every whole block so far is recorded for good.
            live = wave.GetSummary();
            if (gui::HaveScreenCapture()) {
                gui::CaptureClient(session.Frame(), "waveform-recording", wxRect(), false);
                liveWave = gui::CaptureClient(&wave, "waveform-recording-wave", wave.GetWaveArea(), false);
                // Before where it records from, and well inside what it has
                // recorded (the picture may be a redraw behind).
                for (std::uint32_t ms = 50; ms <= 350; ms += 50) quietColumns.push_back(wave.XOf(ms));
                for (std::uint32_t ms = 700; ms <= 1000; ms += 50) loudColumns.push_back(wave.XOf(ms));
            }
        }
        if (state.recordingAt >= 2000 * 8) session.QueueCommand(ID_SOUND_STOP);
    });
    watcher.Start(20);
    session.Command(ID_SOUND_RECORD);
    watcher.Stop();

    ASSERT_TRUE(live);
    ASSERT_GE(lengths.size(), 10u);
    if (liveWave.IsOk()) {
        // On screen while recording: the louder fed tone where it records,
        // the old, softer one before it.
        int quietTop = liveWave.GetHeight();
        for (int x : quietColumns) quietTop = std::min(quietTop, TopOfColumn(liveWave, x));
        for (int x : loudColumns) {
            SCOPED_TRACE(x);
            EXPECT_LT(TopOfColumn(liveWave, x), quietTop - 4);
        }
        EXPECT_LT(quietTop, liveWave.GetHeight() / 2 - 4) << "the old sound is drawn";
    }
    EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
    EXPECT_GT(lengths.back(), lengths.front() + 4000) << "grew while recording";
    EXPECT_GT(live->Frames(), 12000u);

    // After the recording the view shows the new file; what it drew while
    // recording matches it, block for block, up to where it had recorded.
    const std::string path = Doc().GetWorkPath();
    ASSERT_TRUE(session.WaitFor([&] { return wave.IsSummaryReady(); }));
    const std::optional<SoundSummary> kept = BuildSoundSummary(path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(wave.GetFrames(), kept->Frames());
    const std::size_t blocks = live->Frames() / SoundSummary::kBaseFrames;
    ASSERT_LE(blocks, kept->Level(0).size());
    for (std::size_t b = 0; b < blocks; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(live->Level(0)[b].low, kept->Level(0)[b].low);
        EXPECT_EQ(live->Level(0)[b].high, kept->Level(0)[b].high);
    }
    // The old sound before the recording's start stays as it was.
    const std::optional<SoundSummary> old = BuildSoundSummary((folder / "old.wav").string());
    ASSERT_TRUE(old);
    EXPECT_EQ(live->Level(0)[2].high, old->Level(0)[2].high);
}
