// Edit > Undo and Redo in the running application: a chain of cuts and a
// conversion with Save in the middle, the modified flag at every step, the
// menu texts, the files the history keeps (private, in the temporary
// folder) and that none is left once the document closes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "document/FormatChooser.h"
#include "res/Menus.h"
#include "tests/record/EditTestSupport.h"

using namespace edit_test;

namespace {

// Fixture whose helpers ask the running application afresh at each call, so a string kept from
// Sound() is a snapshot of the working copy that later edits cannot change.
class UndoTest : public gui::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the next line would use a view that may not exist.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(View().CanSave());
    }
    // The member hides the free function of the same name, hence the qualified call.
    void ConvertTo(int tag) { edit_test::ConvertTo(session, tag); }
    std::string Sound() { return gui::ReadBytes(Doc().GetWorkPath()); }
    wxString Label(int id) { return session.State(id).text.value_or(wxString()); }
};

}  // namespace

// Builds the chain opened, cut, converted, lastCut, with Save at converted, then walks it to its
// start and back to its end.
TEST_F(UndoTest, StepsBackAndForthThroughCutsAndAConversionWithSaveBetween)
{
    const fs::path user = WriteRampWave(folder / "ramp.wav", 6000);
    Open(session, user);
    const std::string opened = Sound();
    EXPECT_FALSE(session.IsEnabled(ID_EDIT_UNDO));
    EXPECT_EQ(Label(ID_EDIT_UNDO), kUndoLabel);

    // The pause leaves the position inside the sound, so the cut has something before it to
    // remove.
    PlayAndPauseAfter(session, 1500);
    session.Command(ID_SOUND_DELETE_BEFORE);
    const std::string cut = Sound();
    ASSERT_NE(cut, opened);
    EXPECT_TRUE(session.IsEnabled(ID_EDIT_UNDO));
    EXPECT_FALSE(session.IsEnabled(ID_EDIT_REDO));
    EXPECT_EQ(Label(ID_EDIT_UNDO), "&Undo Delete Before\tCtrl+Z");

    ConvertTo(WAVE_FORMAT_ALAW);
    const std::string converted = Sound();
    EXPECT_EQ(Label(ID_EDIT_UNDO), "&Undo Convert\tCtrl+Z");
    // From here converted is the saved state: the table below expects the modified flag clear at
    // that state and set on either side of it.
    ASSERT_TRUE(Doc().Save());
    EXPECT_EQ(gui::ReadBytes(user), converted);

    // Undo and Redo wait while the sound plays.
    session.Command(ID_SOUND_PLAY);
    ASSERT_TRUE(session.WaitFor([] { return Ask("status snd mode") == kMciModePlaying; }));
    EXPECT_FALSE(session.IsEnabled(ID_EDIT_UNDO));
    // Sent although the command is disabled: the sound must stay as it was.
    session.Command(ID_EDIT_UNDO);
    EXPECT_EQ(Sound(), converted);
    session.Command(ID_SOUND_PAUSE);
    EXPECT_TRUE(session.IsEnabled(ID_EDIT_UNDO)) << "paused, like the cuts";
    session.Command(ID_SOUND_DELETE_AFTER);
    const std::string lastCut = Sound();
    EXPECT_TRUE(Doc().IsModified());

    // What must hold after `command` has run; `sound` points at one of the snapshots taken above.
    struct Step {
        int command;
        const std::string* sound;
        bool modified;
        int tag;
        const char* undoLabel;
        const char* redoLabel;
    };
    // Each row starts where the one before ended. The first Undo goes from lastCut to converted,
    // which is the saved sound and so unmodified; the next goes to cut, modified again though it
    // is an older state. The fourth row repeats Undo at the oldest state and expects the same
    // values as the third.
    const Step steps[] = {
        {ID_EDIT_UNDO, &converted, false, WAVE_FORMAT_ALAW, "&Undo Convert\tCtrl+Z", "&Redo Delete After\tCtrl+Y"},
        {ID_EDIT_UNDO, &cut, true, WAVE_FORMAT_PCM, "&Undo Delete Before\tCtrl+Z", "&Redo Convert\tCtrl+Y"},
        {ID_EDIT_UNDO, &opened, true, WAVE_FORMAT_PCM, kUndoLabel, "&Redo Delete Before\tCtrl+Y"},
        {ID_EDIT_UNDO, &opened, true, WAVE_FORMAT_PCM, kUndoLabel, "&Redo Delete Before\tCtrl+Y"},   // nothing left
        {ID_EDIT_REDO, &cut, true, WAVE_FORMAT_PCM, "&Undo Delete Before\tCtrl+Z", "&Redo Convert\tCtrl+Y"},
        {ID_EDIT_REDO, &converted, false, WAVE_FORMAT_ALAW, "&Undo Convert\tCtrl+Z", "&Redo Delete After\tCtrl+Y"},
        {ID_EDIT_REDO, &lastCut, true, WAVE_FORMAT_ALAW, "&Undo Delete After\tCtrl+Z", kRedoLabel},
    };
    // The row's index, counted from 0, is shown with a failure; 3 is the Undo with nothing left.
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        session.Command(step.command);
        EXPECT_EQ(Sound(), *step.sound);
        EXPECT_EQ(Doc().IsModified(), step.modified);
        EXPECT_EQ(Doc().GetFormat().wFormatTag, step.tag);
        // The view must follow each step too: its length in milliseconds is compared with that of
        // the working file.
        EXPECT_EQ(View().GetLength(), static_cast<std::uint32_t>(ReadWave(Doc().GetWorkPath()).LengthMs()));
        EXPECT_EQ(Label(ID_EDIT_UNDO), step.undoLabel);
        EXPECT_EQ(Label(ID_EDIT_REDO), step.redoLabel);
    }
    EXPECT_EQ(gui::ReadBytes(user), converted) << "only Save writes the user's file";

    // The history's files are private and in the temporary folder.
    const auto kept = TempFiles();
    // As many files as the chain has states. Save has overwritten the user's file, so the opened
    // sound can no longer be read from there.
    EXPECT_EQ(kept.size(), 4u);   // three steps and the working copy
    for (const fs::path& file : kept) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask leaves the permission bits: read and write for the owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }

    // New (answering No to saving) removes them all.
    session.prompts.messageAnswers.push_back(wxNO);
    // The last Redo left the document modified, so the answer is queued before the command that
    // asks for it.
    session.Command(ID_FILE_NEW);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_FALSE(session.IsEnabled(ID_EDIT_UNDO));
}

// No file is opened first, so the state before the recording is a document without a sound.
TEST_F(UndoTest, ARecordingIntoANewDocumentUndoesToNoSoundAndNothingStaysAfterTheEnd)
{
    ToneFeed feed;
    RecordFor(session, 600);
    ASSERT_GT(View().GetLength(), 0u);
    EXPECT_EQ(session.State(ID_EDIT_UNDO).text, "&Undo Record\tCtrl+Z");
    session.Command(ID_EDIT_UNDO);
    EXPECT_TRUE(Doc().GetWorkPath().empty());
    // A tag of 0 goes with the empty path: without a sound there is no format either.
    EXPECT_EQ(Doc().GetFormat().wFormatTag, 0);
    EXPECT_FALSE(Doc().IsModified()) << "back to the new document";
    EXPECT_EQ(View().GetLength(), 0u);
    session.Command(ID_EDIT_REDO);
    EXPECT_GT(View().GetLength(), 0u);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(TempFiles().size(), 1u);   // the recording; "no sound" needs no file
    // Stopped here rather than left to the teardown, so that the folder can be checked afterwards.
    session.Stop();
    EXPECT_TRUE(TempFiles().empty());
}
