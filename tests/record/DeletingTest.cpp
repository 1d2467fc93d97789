// Delete Before and Delete After in the running application, on a sound
// whose every sample is different, so the cut shows to the sample: what
// stays, the user's file untouched, a second cut on the first's working
// copy and Save, a failing cut, and when Record and the deletes are enabled.
#include <gtest/gtest.h>

#include "core/Block.h"
#include "record/EditMessages.h"
#include "tests/record/EditTestSupport.h"

using namespace edit_test;

namespace {

// Turns a position in milliseconds into a byte offset: a cut at 1500 falls on byte 24000.
constexpr int kBytesPerMs = 16;

class DeletingTest : public gui::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // An ASSERT that fails in the base class only leaves the base's SetUp, so the failure is
        // checked for before the view is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(View().CanSave());
    }
};

}  // namespace

TEST_F(DeletingTest, CutsAtThePausedPositionIntoAWorkingCopy)
{
    struct Row {
        const char* name;
        int command;
        bool keepsTheEnd;
    };
    for (const Row& row : {Row{"before", ID_SOUND_DELETE_BEFORE, true}, Row{"after", ID_SOUND_DELETE_AFTER, false}}) {
        SCOPED_TRACE(row.name);
        const fs::path user = WriteRampWave(folder / (std::string("ramp ") + row.name + ".wav"), 6000);
        // The raw bytes of the whole file are kept, so a change in its header would show as well
        // as one in its samples.
        const std::string userBytes = gui::ReadBytes(user);
        const Wave old = ReadWave(user);
        Open(session, user);
        // Playback pauses near 1500 ms but not exactly there, so what follows is worked out from
        // the position returned. The two checks below make sure that there is sound on both sides
        // of the cut.
        const int paused = PlayAndPauseAfter(session, 1500);
        ASSERT_GT(paused, 0);
        ASSERT_LT(paused, 6000);
        ASSERT_TRUE(session.IsEnabled(row.command));

        session.Command(row.command);

        EXPECT_TRUE(session.prompts.messages.empty());
        EXPECT_EQ(gui::ReadBytes(user), userBytes) << "the user's file is only written by Save";
        ASSERT_FALSE(Doc().GetWorkFile().empty());
        EXPECT_EQ(fs::path(Doc().GetWorkFile()).parent_path(), gui::TempFolder());
        const Wave wave = ReadWave(Doc().GetWorkFile());
        EXPECT_EQ(wave.format.wFormatTag, WAVE_FORMAT_PCM);
        // For a pause at 1504, Delete Before keeps 1504 to 6000, which is 4496 ms or 71936 bytes,
        // and Delete After keeps the first 1504 ms, or 24064 bytes.
        const auto expected = row.keepsTheEnd ? Stretch(old.bytes, paused, 6000, kBytesPerMs)
                                              : Stretch(old.bytes, 0, paused, kBytesPerMs);
        EXPECT_EQ(wave.bytes, expected);
        const int length = row.keepsTheEnd ? 6000 - paused : paused;
        EXPECT_EQ(static_cast<int>(View().GetLength()), length);
        EXPECT_EQ(ViewTestAccess::PositionSlider(View())->GetMax(), length);
        // The slider goes back to the start after either cut, because the old position belonged to
        // the longer sound.
        EXPECT_EQ(ViewTestAccess::PositionSlider(View())->GetValue(), 0);
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(Doc().GetFormat().wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(View().GetOpenDevice(), 0u);
        // An empty reply means that the alias no longer names an open device.
        EXPECT_EQ(Ask("status snd mode"), "") << "playback is closed";
        Doc().Modify(false);   // the next open asks no question
    }
}

TEST_F(DeletingTest, ASecondCutWorksOnTheFirstsWorkingCopyAndSaveKeepsTheRest)
{
    const fs::path user = WriteRampWave(folder / "ramp.wav", 6000);
    const std::string userBytes = gui::ReadBytes(user);
    Open(session, user);

    PlayAndPauseAfter(session, 1500);
    session.Command(ID_SOUND_DELETE_BEFORE);
    const std::string first = Doc().GetWorkFile();
    ASSERT_FALSE(first.empty());
    // Read before the second cut, so the expected bytes come from the first result as it was then.
    const Wave firstWave = ReadWave(first);
    const int firstLength = static_cast<int>(View().GetLength());

    // This position counts from the start of the shortened sound, so it is applied to the first
    // cut's bytes and not to the original file's.
    const int paused = PlayAndPauseAfter(session, 1000);   // from the slider, at 0
    ASSERT_LT(paused, firstLength);
    session.Command(ID_SOUND_DELETE_AFTER);

    const std::string second = Doc().GetWorkFile();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(first)) << "the first working copy stays for Undo";
    EXPECT_EQ(ReadWave(second).bytes, Stretch(firstWave.bytes, 0, paused, kBytesPerMs));
    EXPECT_EQ(static_cast<int>(View().GetLength()), paused);
    EXPECT_EQ(gui::ReadBytes(user), userBytes);
    EXPECT_TRUE(session.prompts.messages.empty());

    ASSERT_TRUE(Doc().Save());
    // The user's file now holds the result of both cuts, while up to this point it still had its
    // original bytes.
    EXPECT_EQ(ReadWave(user).bytes, Stretch(firstWave.bytes, 0, paused, kBytesPerMs));
    EXPECT_FALSE(Doc().IsModified());
    // Save keeps the history: the opened sound and the first cut.
    EXPECT_EQ(TempFiles().size(), 2u);
}

// Stopped, the place is the slider's: a click in the waveform or a drag of the thumb.
TEST_F(DeletingTest, CutsAtAPositionSetWhileStopped)
{
    for (int command : {ID_SOUND_DELETE_BEFORE, ID_SOUND_DELETE_AFTER}) {
        SCOPED_TRACE(command);
        // The command id in the name gives each round a file of its own.
        const fs::path user = WriteRampWave(folder / ("stopped " + std::to_string(command) + ".wav"), 4000);
        const Wave old = ReadWave(user);
        Open(session, user);
        // Without playback the position is exactly 1500, so the lengths can be fixed numbers: 4000
        // - 1500 = 2500 is left by Delete Before and 1500 by Delete After.
        gui::DragSlider(*ViewTestAccess::PositionSlider(View()), 1500);
        EXPECT_EQ(View().GetOpenDevice(), 0u) << "nothing was played";
        ASSERT_TRUE(session.IsEnabled(command));
        session.Command(command);
        const bool before = command == ID_SOUND_DELETE_BEFORE;
        EXPECT_EQ(ReadWave(Doc().GetWorkPath()).bytes,
                  before ? Stretch(old.bytes, 1500, 4000, kBytesPerMs) : Stretch(old.bytes, 0, 1500, kBytesPerMs));
        EXPECT_EQ(View().GetLength(), before ? 2500u : 1500u);
        Doc().Modify(false);
    }
}

TEST_F(DeletingTest, AFailingCutShowsTheDevicesErrorAndChangesNothing)
{
    const fs::path user = WriteRampWave(folder / "gone.wav", 3000);
    Open(session, user);
    PlayAndPauseAfter(session, 500);
    // Taken after the pause, so the test can show that a failed cut leaves the thumb where
    // playback had stopped.
    const int slider = ViewTestAccess::PositionSlider(View())->GetValue();
    // Takes the file away while the paused playback still has it open, and gives the error code
    // that the message is expected to explain.
    const unsigned long openError = RemoveWhileOpen(user);
    ASSERT_NE(openError, 0u);

    session.Command(ID_SOUND_DELETE_AFTER);

    ASSERT_EQ(session.prompts.messages.size(), 1u);
    // The message has to be the fixed text followed by the device's own wording for that same
    // code.
    EXPECT_EQ(session.prompts.messages[0].text, kMsgCannotDelete + CPelorandView::GetMciErrorText(openError));
    EXPECT_TRUE(session.prompts.messages[0].style & wxICON_ERROR);
    EXPECT_TRUE(Doc().GetWorkFile().empty());
    EXPECT_EQ(Doc().GetWorkPath(), user.string());
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(View().GetLength(), 3000u);
    EXPECT_EQ(ViewTestAccess::PositionSlider(View())->GetValue(), slider);
    EXPECT_EQ(ViewTestAccess::PositionSlider(View())->GetMax(), 3000);
    EXPECT_EQ(View().GetOpenDevice(), 0u) << "the paused playback is gone";
    EXPECT_TRUE(TempFiles().empty()) << "the unused target is removed";
}

// The rows are steps of one session and not separate cases: each starts from the state that the
// one before it left, so their order matters.
TEST_F(DeletingTest, RecordAndTheDeletesFollowThePlaybackState)
{
    const fs::path user = WriteRampWave(folder / "states.wav", 6000);
    struct Row {
        const char* state;
        std::function<void()> reach;
        bool record, deletes;
    };
    // The deletes need a sound and Record does not, so a new document allows only Record. Playing
    // blocks all three commands, and they come back whether playback is paused, rewound or closed.
    const std::vector<Row> rows = {
        {"new document", [] {}, true, false},
        {"opened, no device", [&] { Open(session, user); }, true, true},
        {"playing", [&] {
             // The commands are checked only once the device reports that it is playing. The
             // ASSERT leaves just this lambda, so the checks in the loop still run after a
             // failure.
             session.Command(ID_SOUND_PLAY);
             ASSERT_TRUE(session.WaitFor([] { return Ask("status snd mode") == kMciModePlaying; }));
         }, false, false},
        {"paused", [&] { session.Command(ID_SOUND_PAUSE); }, true, true},
        {"stopped by Rewind", [&] { session.Command(ID_SOUND_REWIND); }, true, true},
        {"closed by Stop", [&] {
             // Rewind left the sound stopped, so it is played again first to give Stop something
             // to close.
             session.Command(ID_SOUND_PLAY);
             session.Command(ID_SOUND_STOP);
         }, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        row.reach();
        EXPECT_EQ(session.IsEnabled(ID_SOUND_RECORD), row.record);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_DELETE_BEFORE), row.deletes);
        EXPECT_EQ(session.IsEnabled(ID_SOUND_DELETE_AFTER), row.deletes);
    }
}
