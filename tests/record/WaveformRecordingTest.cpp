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
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        MciSoundFrames state;
        if (MciReadFrames("sndtemp", 0, 0, state) != 0 || !state.recording) return;
        lengths.push_back(wave.GetFrames());
        if (!live && wave.GetFrames() > 12000) {
            // Drawn in order: every whole block so far is recorded for good.
            live = wave.GetSummary();
            if (gui::HaveScreenCapture())
                gui::CaptureClient(session.Frame(), "waveform-recording", wxRect(), false);
        }
        if (state.recordingAt >= 2000 * 8) session.QueueCommand(ID_SOUND_STOP);
    });
    watcher.Start(20);
    session.Command(ID_SOUND_RECORD);
    watcher.Stop();

    ASSERT_TRUE(live);
    ASSERT_GE(lengths.size(), 10u);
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
