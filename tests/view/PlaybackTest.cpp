// Playback in the running application on the private sound server: the
// playback states reached by command sequences, what each state enables,
// Auto Rewind, the Space key and a path with blanks.
#include <functional>
#include <optional>

#include <wx/uiaction.h>

#include "document/Profile.h"
#include "platform/mci/MciErrors.h"
#include "tests/view/PlaybackFixture.h"
#include "view/TimeText.h"

using namespace playback_test;

namespace {

// The tables below depend on this length: "00:02.0" in the length pane, the drag to 2000 as the
// end, and the other drag targets inside the sound.
constexpr std::uint32_t kToneMs = 2000;

class PlaybackTest : public PlaybackFixture {
protected:
    // Every test starts with the tone open and nothing playing. When an ASSERT in StartWith fails,
    // googletest skips the test body, so the body can rely on a loaded sound.
    void SetUp() override { StartWith(kToneMs); }
};

// How the slider must stand after a sequence.
struct SliderIs {
    int at = 0;
    bool orBeyond = false;   // at least `at` (playback moved it)
};
SliderIs At(int position) { return {position, false}; }
// For positions that playback has moved: the exact place depends on timing, so only a lower bound
// can be given.
SliderIs Beyond(int position) { return {position, true}; }

// Given compares the pane with a fixed text. Tenths and WholeSeconds work the expected text out
// from where the slider stands, for places that are not known beforehand.
enum class PaneIs { Given, Tenths, WholeSeconds, Unchecked };

struct StateRow {
    const char* name;
    bool autoRewind;
    // The steps take the test as an argument, so the table can be filled with small shared
    // functions. They run in order on a freshly started application.
    std::vector<std::function<void(PlaybackTest&)>> steps;
    bool deviceOpen;
    // Empty when no device is open, because the question then gets no answer.
    const char* sndMode;     // reply of "status snd mode"
    const char* modePane;
    SliderIs slider;
    PaneIs positionPane;
    const char* positionText = "";   // for PaneIs::Given
};

}  // namespace

TEST_F(PlaybackTest, CommandSequencesReachTheirStates)
{
    using T = PlaybackTest;
    const auto play = [](T& t) { t.session.Command(ID_SOUND_PLAY); };
    // 300 ms is before the first half-second move of the thumb. The paused rows still expect the
    // slider at 300 or beyond, so pausing itself has to put the thumb at the device's position.
    const auto playPast = [](T& t) { t.PlayPast(300); };
    // The moving thumb follows every half second.
    const auto playPastAStep = [](T& t) { t.PlayPast(600); };
    const auto pause = [](T& t) { t.session.Command(ID_SOUND_PAUSE); };
    const auto stop = [](T& t) { t.session.Command(ID_SOUND_STOP); };
    const auto rewind = [](T& t) { t.session.Command(ID_SOUND_REWIND); };
    // Returns a step for one target. The position is captured by value because the outer call has
    // ended long before the step runs.
    const auto drag = [](int position) { return [position](T& t) { t.Drag(position); }; };
    const auto toEnd = [](T& t) { t.WaitUntilClosed(); };

    const char* const playing = kMciModePlaying;
    const char* const paused = kMciModePaused;
    const char* const stopped = kMciModeStopped;
    const auto given = PaneIs::Given;
    // name, Auto Rewind, steps; device open, snd mode, mode pane, slider, position pane
    const std::vector<StateRow> rows = {
        {"at rest", false, {}, false, "", stopped, At(0), given, "00:00.0"},
        {"played for a while", false, {playPastAStep}, true, playing, playing, Beyond(1), PaneIs::Unchecked},
        {"paused after a while", false, {playPast, pause}, true, paused, paused, Beyond(300), PaneIs::Tenths},
        {"stopped while playing", false, {playPast, stop}, false, "", stopped, At(0), given, "00:00.0"},
        {"stopped while paused", false, {playPast, pause, stop}, false, "", stopped, At(0), given, "00:00.0"},
        {"played to the end", false, {play, toEnd}, false, "", stopped, Beyond(1), PaneIs::WholeSeconds},
        {"played to the end, Auto Rewind", true, {play, toEnd}, false, "", stopped, At(0), given, "00:00.0"},
        {"dragged while playing", false, {playPast, drag(1234)}, false, "", stopped, At(1234), given, "00:01.2"},
        {"dragged while playing, Auto Rewind", true, {playPast, drag(1234)}, false, "", stopped, At(1234), given,
         "00:01.2"},
        {"paused, Auto Rewind", true, {playPast, pause}, true, paused, paused, Beyond(300), PaneIs::Tenths},
        // The seek cuts the paused playback short; its notice closes the device.
        {"rewound while paused", false, {playPast, pause, rewind}, false, "", stopped, At(0), given, "00:00.0"},
        {"dragged while paused", false, {playPast, pause, drag(1567)}, false, "", stopped, At(1567), given,
         "00:01.5"},
        {"dragged while paused, played", false, {playPast, pause, drag(1567), play}, true, playing, playing,
         Beyond(1567), PaneIs::Unchecked},
        {"dragged with nothing open", false, {drag(1234)}, false, "", stopped, At(1234), given, "00:01.2"},
        {"dragged, rewound", false, {drag(1234), rewind}, false, "", stopped, At(0), given, "00:00.0"},
        {"played from the end", false, {drag(2000), play, toEnd}, false, "", stopped, At(2000), given, "00:02.0"},
        {"stopped with nothing open", false, {drag(1234), stop}, false, "", stopped, At(0), given, "00:00.0"},
    };

    for (const StateRow& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp has already started the application, and each row needs a fresh one, so that no
        // device or slider position is left over from the row before.
        session.Stop();
        ASSERT_TRUE(session.Start({wave.string()}));
        // The command only toggles, so it is sent only when the setting differs from what the row
        // wants.
        if (View().IsAutoRewind() != row.autoRewind) session.Command(ID_SETTINGS_AUTO_REWIND);
        for (const auto& step : row.steps) step(*this);
        session.Pump();
        // Closing the device does not stop the timer at once; that happens at its next tick.
        // Without the wait, the timer check below could still find it running.
        if (!row.deviceOpen) WaitForTimerToStop();

        EXPECT_EQ(DeviceOpen(), row.deviceOpen);
        EXPECT_EQ(Ask("status snd mode"), row.sndMode);
        EXPECT_EQ(session.PaneText(ID_INDICATOR_MODE), row.modePane);
        EXPECT_EQ(session.PaneText(ID_INDICATOR_LENGTH), "00:02.0");
        // The timer has to run exactly while the sound plays, so it must be off when paused too.
        // The std::string makes this a comparison of text and not of pointers.
        EXPECT_EQ(TimerRunning(), std::string(row.sndMode) == kMciModePlaying);

        const wxString positionPane = session.PaneText(ID_INDICATOR_POSITION);
        const int slider = Slider().GetValue();
        if (row.slider.orBeyond)
            EXPECT_GE(slider, row.slider.at);
        else
            EXPECT_EQ(slider, row.slider.at);
        switch (row.positionPane) {
        // The given texts cut the tenths off and do not round them: 1567 ms has to read 00:01.5.
        case PaneIs::Given: EXPECT_EQ(positionPane, row.positionText); break;
        case PaneIs::Tenths:
            // Slider and device can be compared exactly because this case is used only for paused
            // rows, where the position stands still.
            EXPECT_EQ(slider, AskPosition());
            EXPECT_EQ(positionPane, TimeTextWithTenths(static_cast<std::uint32_t>(slider)));
            break;
        case PaneIs::WholeSeconds:
            EXPECT_EQ(positionPane, TimeTextWholeSeconds(static_cast<std::uint32_t>(slider)));
            break;
        case PaneIs::Unchecked: break;   // moving; a dragged tenth may stay for its second
        }
        // The setting is kept in the profile and outlives the restart, so it is switched off again
        // for the rows and tests that follow.
        if (row.autoRewind) session.Command(ID_SETTINGS_AUTO_REWIND);
    }
}

TEST_F(PlaybackTest, PauseThenPlayResumesAtThePausedPlaceNotAtTheSlider)
{
    PlayPast(400);
    session.Command(ID_SOUND_PAUSE);
    const int paused = AskPosition();
    const std::uint32_t device = View().GetOpenDevice();
    // 100 is well before the paused place, so a playback that wrongly started at the thumb would
    // fail the position check below.
    MoveThumb(100);   // a key move: nothing is sought

    session.Command(ID_SOUND_PLAY);
    EXPECT_EQ(Ask("status snd mode"), kMciModePlaying);
    // The same device id shows that the paused device went on. A new open could reach a similar
    // position and hide the difference.
    EXPECT_EQ(View().GetOpenDevice(), device);   // resumed, not opened again
    EXPECT_GE(AskPosition(), paused);
}

TEST_F(PlaybackTest, AKeyMoveSeeksNothingAndPlayStartsAtTheThumb)
{
    MoveThumb(1500);
    // The thumb has moved but no device may have been opened for it; only the play command does
    // that, and it takes the thumb as its start.
    EXPECT_FALSE(DeviceOpen());
    session.Command(ID_SOUND_PLAY);
    ASSERT_TRUE(DeviceOpen());
    EXPECT_GE(AskPosition(), 1500);
}

TEST_F(PlaybackTest, StopRightAfterPlayLeavesTheNextPlaybackAlone)
{
    // The first playback's notice is still queued when the second starts.
    session.QueueCommand(ID_SOUND_PLAY);
    session.QueueCommand(ID_SOUND_STOP);
    session.QueueCommand(ID_SOUND_PLAY);
    session.Pump();
    // A second round for notices that arrived during the first. The late one belongs to the closed
    // device and must not close the new one.
    session.Pump();
    EXPECT_TRUE(DeviceOpen());
    EXPECT_EQ(Ask("status snd mode"), kMciModePlaying);
}

namespace {

// One row of the enabling table. The flags are filled in by position, so their order here must
// match the rows, and `deletes` stands for both delete commands.
struct EnablingRow {
    const char* state;
    std::function<void(PlaybackTest&)> reach;
    bool play, pause, stop, rewind, record, deletes, audioSource;
};

}  // namespace

TEST_F(PlaybackTest, EachStateEnablesItsCommands)
{
    // The rows expect recording and deleting to be enabled in several states. A view that cannot
    // save or record is reported here, not as a series of wrong rows.
    ASSERT_TRUE(View().CanSave());
    ASSERT_TRUE(View().CanRecord());
    using T = PlaybackTest;
    const std::vector<EnablingRow> rows = {
        {"new document", [](T& t) { t.session.Command(ID_FILE_NEW); },
         false, false, false, false, true, false, true},
        {"no device, slider at 0", [](T&) {}, true, false, false, false, true, true, true},
        {"no device, slider moved", [](T& t) { t.MoveThumb(700); },
         true, false, false, true, true, true, true},
        {kMciModePlaying, [](T& t) { t.PlayPast(200); }, false, true, true, false, false, false, true},
        {kMciModePaused, [](T& t) { t.PlayPast(200); t.session.Command(ID_SOUND_PAUSE); },
         true, false, true, true, true, true, true},
        // Before the seek's notice is handled the device stays open, stopped.
        {"device open and stopped",
         [](T& t) {
             // The seek goes straight to the device and not through the view, and no events are
             // pumped afterwards, so the view has not yet reacted when the commands are checked.
             t.PlayPast(200);
             t.session.Command(ID_SOUND_PAUSE);
             t.Ask("seek snd to 500");
         },
         true, false, false, true, true, true, true},
        {kMciModeRecording,
         [](T& t) {
             // Opens a recording device by hand under its own alias. The reply to open is the
             // device id, which the view is given next so that it treats this device as its own. A
             // failed ASSERT leaves only this lambda, not the test.
             ASSERT_EQ(t.View().SendMci("open " + MciQuotePath(t.wave.string()) +
                                            " type waveaudio alias sndtemp", t.reply), 0u);
             t.View().SetOpenDevice(static_cast<std::uint32_t>(std::atoi(t.reply.c_str())));
             ASSERT_EQ(t.View().SendMci("record sndtemp from 0 overwrite", t.reply), 0u);
         },
         false, false, true, false, false, false, false},
        {"the device cannot play", [](T& t) { ViewTestAccess::SetCanPlay(t.View(), false); },
         false, false, false, false, false, false, false},
    };

    for (const EnablingRow& row : rows) {
        SCOPED_TRACE(row.state);
        session.Stop();
        ASSERT_TRUE(session.Start({wave.string()}));
        row.reach(*this);

        EXPECT_EQ(session.IsEnabled(ID_SOUND_PLAY), row.play);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_PAUSE), row.pause);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_STOP), row.stop);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_REWIND), row.rewind);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_RECORD), row.record);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_DELETE_BEFORE), row.deletes);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_DELETE_AFTER), row.deletes);
        EXPECT_EQ(session.IsEnabled(ID_SETTINGS_AUDIO_SOURCE), row.audioSource);
        EXPECT_TRUE(session.IsEnabled(ID_SETTINGS_AUTO_REWIND));

        // Undoes what the row did by hand. The device is closed and the view's id cleared
        // together, so the view does not hold the number of a closed device when the next row
        // stops the application.
        ViewTestAccess::SetCanPlay(View(), true);
        Ask("close all");
        View().SetOpenDevice(0);
    }
}

TEST_F(PlaybackTest, AutoRewindTogglesItsStoredValueAndCheckMark)
{
    // The starting value is read, not assumed. Two toggles lead back to it, so the stored setting
    // ends as it was found.
    const bool initially = View().IsAutoRewind();
    for (int toggle = 1; toggle <= 2; ++toggle) {
        session.Command(ID_SETTINGS_AUTO_REWIND);
        const bool expected = toggle == 1 ? !initially : initially;
        EXPECT_EQ(View().IsAutoRewind(), expected);
        // The default of -1 tells a missing entry apart from a stored 0.
        EXPECT_EQ(GetProfileInt(kProfileAutoRewind, -1), expected ? 1 : 0);
        EXPECT_EQ(session.State(ID_SETTINGS_AUTO_REWIND).checked, expected);
    }
}

TEST_F(PlaybackTest, SpaceTogglesPlayAndPause)
{
    session.Command(ID_SOUND_PLAY_PAUSE);
    EXPECT_EQ(Ask("status snd mode"), kMciModePlaying);
    session.Command(ID_SOUND_PLAY_PAUSE);
    EXPECT_EQ(Ask("status snd mode"), kMciModePaused);

    // The key itself, through the frame's accelerators.
    CMainFrame* frame = session.Frame();
    frame->Raise();
    // The slider gets the focus on purpose: a key goes to the focused control first, and Space
    // still has to reach the play command.
    Slider().SetFocus();
    session.Pump();
    wxUIActionSimulator keyboard;
    // The pointer is put over the frame because X can deliver keys to the window under the pointer
    // when no window manager assigns the focus.
    keyboard.MouseMove(frame->GetScreenPosition() + wxPoint(40, frame->GetSize().y / 2));
    session.Pump();
    keyboard.Char(WXK_SPACE);
    // The sound was paused above, so the key has to resume it. A simulated key travels through the
    // display server, which is why the result is waited for.
    EXPECT_TRUE(session.WaitFor([&] { return Ask("status snd mode") == kMciModePlaying; }));
}

TEST(PlaybackPathTest, APathWithBlanksPlays)
{
    gui::AppSession& session = gui::AppSession::Get();
    // Both the folder and the file name contain blanks, so an unquoted path would break the open
    // command at either place.
    const fs::path wave = WriteTone(gui::MakeFolder("a folder with blanks") / "my tone.wav", 500);
    ASSERT_TRUE(session.Start({wave.string()}));
    CPelorandView& view = *session.View();
    EXPECT_EQ(view.GetLength(), 500u);
    session.Command(ID_SOUND_PLAY);
    std::string mode;
    view.SendMci("status snd mode", mode);
    EXPECT_EQ(mode, kMciModePlaying);
    // The half second of sound runs out by itself, and the device then has to be closed without a
    // stop command.
    EXPECT_TRUE(session.WaitFor([&] { return view.GetOpenDevice() == 0; }));
    // This test does not use the fixture, so it has to stop the shared application itself.
    session.Stop();
}

TEST_F(PlaybackTest, DraggingTheThumbWithTheMouseSeeks)
{
    PlayPast(300);
    session.Command(ID_SOUND_PAUSE);
    ASSERT_EQ(Ask("status snd mode"), kMciModePaused);

    // GTK places the thumb proportionally inside the trough.
    const wxRect rect = Slider().GetScreenRect();
    // Turns a slider value into a screen column, leaving 12 pixels free at each end. On a slider
    // 224 pixels wide with a maximum of 2000, the value 1500 lies 12 + 200 * 1500 / 2000 = 162
    // pixels from the left edge.
    const auto thumbX = [&](int value) {
        return rect.x + 12 + (rect.width - 24) * value / Slider().GetMax();
    };
    wxUIActionSimulator mouse;
    const int y = rect.y + rect.height / 2;
    // The button has to go down on the thumb itself; a press beside it would move the thumb
    // without a drag.
    mouse.MouseMove(thumbX(Slider().GetValue()), y);
    session.Pump();
    mouse.MouseDown();
    session.Pump();
    // Moves in steps of 100 with events handled after each, so the slider sees a real drag and not
    // one jump. From 342, for example, the last step is 1442.
    for (int value = Slider().GetValue(); value <= 1500; value += 100) {
        mouse.MouseMove(thumbX(value), y);
        session.Pump();
    }
    mouse.MouseUp();
    session.Pump();

    EXPECT_TRUE(session.WaitFor([&] { return !DeviceOpen(); }));   // the seek ended the pause
    const int at = Slider().GetValue();
    // The bound is loose because the column is only an estimate of where the thumb is drawn. The
    // pane is then checked against the place actually reached.
    EXPECT_GT(at, 1000);
    EXPECT_EQ(session.PaneText(ID_INDICATOR_POSITION), TimeTextWithTenths(static_cast<std::uint32_t>(at)));
}

TEST(MciErrorTextTest, KnownCodesHaveTheirTextZeroAndUnknownCodesNone)
{
    std::string known;
    // The text is taken from the MCI function itself, so the test compares the view with it and
    // does not depend on the wording.
    ASSERT_TRUE(MciGetErrorString(MCIERR_UNKNOWN_COMMAND, known));
    EXPECT_FALSE(known.empty());
    EXPECT_EQ(CPelorandView::GetMciErrorText(MCIERR_UNKNOWN_COMMAND), known);
    EXPECT_EQ(CPelorandView::GetMciErrorText(0), "");
    EXPECT_EQ(CPelorandView::GetMciErrorText(999999), "");
}
