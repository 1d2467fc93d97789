// The sound document in the running application: its four states with the
// commands they enable, opening and its rejection, the save question, and
// Save with its four messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/PelorandApp.h"
#include "core/FileServices.h"
#include "core/SoundFiles.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"
#include "tests/support/Faults.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/WaveForms.h"
#include "view/PelorandView.h"

namespace fs = std::filesystem;

namespace {

// The tests steer the running application from outside: they queue answers in session.prompts,
// send a command by its id, and then compare the document's state, the files on disk and the
// recorded messages. Edits do not go through the interface; Edit hands the document a finished
// working copy directly, so a test controls its name and length.
class DocumentTest : public gui::AppTest {
protected:
    // An edit as Record or Convert makes it: a new working copy, modified.
    std::string Edit(double seconds = 0.5)
    {
        // The counter gives each edit of a test a name of its own, edit1.wav, then edit2.wav. A
        // later edit therefore does not overwrite an earlier copy, and a test can still check what
        // became of that one.
        const fs::path copy = gui::TempFolder() / ("edit" + std::to_string(++edits) + ".wav");
        gui::WriteToneWave(copy, seconds);
        // The file has to be complete before this call, because the document takes its format from
        // it. The modified flag is set separately afterwards.
        Doc().SetWorkFile(copy.string());
        Doc().SetModifiedFlag(true);
        return copy.string();
    }

    // Returns the texts in the order they were recorded. Comparing the whole list makes an
    // unexpected extra message fail a test just as a missing one does.
    std::vector<wxString> MessageTexts() const
    {
        std::vector<wxString> texts;
        for (const auto& m : session.prompts.messages) texts.push_back(m.text);
        return texts;
    }

    // GoogleTest builds a new fixture object for each test, so the count starts again at 0 and the
    // first edit is edit1.wav.
    int edits = 0;
};

struct EnabledRow {
    const char* state;
    bool recording;
    bool newOpenImportExit;   // enabled
    bool saveSaveAsConvert;   // enabled
};

}  // namespace

// The four states come from two independent facts, whether there is a working copy and whether
// there is a path. Each state is reached in a restarted application and checked first without and
// then with a recording.
TEST_F(DocumentTest, StatesTheirFilesAndTheCommandsTheyEnable)
{
    const fs::path wave = gui::WriteToneWave(folder / "voice.wav", 1.0);
    struct StateRow {
        const char* name;
        // Called after the restart, so it acts on the new application's document and not on the
        // one of the row before.
        std::function<void()> reach;
        bool hasWorkCopy, hasPath;
        // The expected format tag: 0 while there is no sound, 1 for the PCM that WriteToneWave
        // writes unless told otherwise.
        int tag;
        bool modified;
        const char* caption;
    };
    const std::vector<StateRow> rows = {
        {"Empty", [] {}, false, false, 0, false, "Sound - Pelorand"},
        {"Saved file", [&] { OpenThroughDialog(wave); }, false, true, 1, false, "voice.wav - Pelorand"},
        {"Edited file", [&] { OpenThroughDialog(wave); Edit(); }, true, true, 1, true, "voice.wav - Pelorand"},
        {"Edited, never saved", [&] { Edit(); }, true, false, 1, true, "Sound - Pelorand"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without the restart the path opened for the third row would still be set in the fourth,
        // which expects an edit that has no path.
        session.Stop();
        ASSERT_TRUE(session.Start());
        row.reach();
        EXPECT_EQ(!Doc().GetWorkFile().empty(), row.hasWorkCopy);
        EXPECT_EQ(!Doc().GetPathName().empty(), row.hasPath);
        // The working copy takes precedence over the document's own file. In the empty state both
        // are empty, and so is the work path.
        EXPECT_EQ(Doc().GetWorkPath(), row.hasWorkCopy ? Doc().GetWorkFile() : Doc().GetPathName());
        EXPECT_EQ(Doc().GetFormat().wFormatTag, row.tag);
        EXPECT_EQ(Doc().IsModified(), row.modified);
        EXPECT_EQ(session.Frame()->GetTitle(), row.caption);

        for (bool recording : {false, true}) {
            SCOPED_TRACE(recording ? "recording" : "not recording");
            Doc().SetRecording(recording);
            for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_IMPORT, ID_APP_EXIT})
                EXPECT_EQ(session.IsEnabled(id), !recording) << id;
            // These commands need a sound as well as no recording. The empty document has them
            // disabled in both passes; the other rows have them enabled only in the first.
            for (int id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CONVERT})
                EXPECT_EQ(session.IsEnabled(id), !recording && row.tag != 0) << id;
            // The flag is taken back so that the restart for the next row does not meet a document
            // marked as recording.
            Doc().SetRecording(false);
        }
    }
}

// A recording cut off (its data chunk claims more than the file holds)
// opens as far as it goes and says so once; RF64 and sizes that say nothing
// open whole and say nothing. The file is never touched.
TEST_F(DocumentTest, OpenReadsWhatOtherWritersLeave)
{
    using test_support::Bytes;
    const Bytes whole = test_support::ReadBytes(gui::WriteToneWave(folder / "tone.wav", 2.0));
    Bytes cut = whole;
    // The header still claims 32000 bytes of sound. 24000 are left, which at 16000 bytes a second
    // is 1.5 s of 2.0 s, the two figures in the expected message.
    cut.resize(whole.size() - 8000);   // 0.5 s of 16-bit PCM
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t lengthMs;
        const char* lengthPane;
        std::vector<wxString> messages;
    };
    // The last two cases differ from the whole file only in their size fields. Neither 0xFFFFFFFF
    // nor 0 can be the true size, so the length has to come from the bytes present: 32000 of them,
    // or 2000 ms.
    const std::vector<Case> cases = {
        {"cut.wav", cut, 1500, "00:01.5", {"The file ends before its sound does: 1.5 s of 2.0 s could be read."}},
        {"rf64.wav", test_support::AsRf64(whole), 2000, "00:02.0", {}},
        {"streamed.wav", test_support::WithSizeFields(whole, 0xFFFFFFFF, 0xFFFFFFFF), 2000, "00:02.0", {}},
        {"unfinished.wav", test_support::WithSizeFields(whole, 0, 0), 2000, "00:02.0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / c.name;
        test_support::WriteBytes(file, c.bytes);
        // Drops what the previous case recorded. Otherwise the message about cut.wav would be
        // counted against rf64.wav, which expects none.
        session.prompts.Clear();
        OpenThroughDialog(file);
        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_EQ(Doc().GetPathName(), file.string());
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_EQ(View().GetLength(), c.lengthMs);
        EXPECT_EQ(session.PaneText(ID_INDICATOR_LENGTH), c.lengthPane);
        // Read back after opening, so a header repaired on disk would show here.
        EXPECT_EQ(test_support::ReadBytes(file), c.bytes);
    }
}

// The cases share one document, and each starts from what the one before left. The two rejected
// files must leave the edit alone, the third case drops it, and the fourth starts from an
// unmodified document.
TEST_F(DocumentTest, OpenAcceptsG711FilesOfAnyShapeAndRejectsOtherPcm)
{
    const fs::path good = gui::WriteToneWave(folder / "good.wav", 1.0);
    OpenThroughDialog(good);
    // The document gets both a path and an edit, so that a rejected file has something it could
    // wrongly destroy.
    const std::string workCopy = Edit();

    struct Case {
        const char* name;
        int tag, rate, channels;
        bool accepted;
    };
    // Channels and rate matter for PCM only: stereo or 11025 Hz is refused there, while A-law (tag
    // 6) and mu-law (tag 7) are accepted with other rates and channel counts.
    for (const Case& c : {Case{"PCM stereo", 1, 8000, 2, false}, Case{"PCM 11025 Hz", 1, 11025, 1, false},
                          Case{"A-law 16000 Hz stereo", 6, 16000, 2, true},
                          Case{"mu-law three channels", 7, 8000, 3, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = gui::WriteToneWave(folder / (std::string(c.name) + ".wav"), 0.5, c.tag, c.rate,
                                                 c.channels);
        session.prompts.Clear();
        // The answers are queued in the order in which the questions are expected. The fourth case
        // needs none, as its document is unmodified by then.
        session.prompts.messageAnswers.push_back(wxNO);   // drop the unsaved edits
        if (!c.accepted) session.prompts.messageAnswers.push_back(wxNO);   // and no telephone copy
        // The state is noted before each open rather than once before the loop, because an
        // accepted file changes what the next case starts from.
        const std::string pathBefore = Doc().GetPathName();
        const std::string workBefore = Doc().GetWorkFile();
        const auto formatBefore = Doc().GetFormat();
        const bool modifiedBefore = Doc().IsModified();
        OpenThroughDialog(file);
        if (c.accepted) {
            EXPECT_EQ(Doc().GetPathName(), file.string());
            EXPECT_EQ(Doc().GetFormat().wFormatTag, c.tag);
            EXPECT_EQ(Doc().GetFormat().nChannels, c.channels);
            EXPECT_TRUE(Doc().GetWorkFile().empty());
            EXPECT_FALSE(Doc().IsModified());
            // The fourth case has no working copy to lose, since the third has already dropped it,
            // so there is no file to look for.
            if (!workBefore.empty()) {
                EXPECT_FALSE(fs::exists(workBefore)) << "working copy left behind";
            }
        } else {
            // Calling back() on an empty vector is undefined, so the test has to stop here if no
            // message was shown.
            ASSERT_FALSE(session.prompts.messages.empty());
            // The save question is recorded as well, so the rejection is looked for at the end of
            // the list.
            EXPECT_EQ(session.prompts.messages.back().text, kMsgCannotHandleFormat);
            EXPECT_TRUE(session.prompts.messages.back().style & wxICON_ERROR);
            EXPECT_EQ(Doc().GetPathName(), pathBefore);
            EXPECT_EQ(Doc().GetWorkFile(), workBefore);
            EXPECT_EQ(Doc().GetFormat(), formatBefore);
            EXPECT_EQ(Doc().IsModified(), modifiedBefore);
        }
    }
    // The edit outlived both rejected files and went with the first accepted one.
    EXPECT_FALSE(fs::exists(workCopy));
}

TEST_F(DocumentTest, TheFileIsChosenBeforeTheSaveQuestionAndCancelKeepsEverything)
{
    const fs::path first = gui::WriteToneWave(folder / "first.wav", 1.0);
    const fs::path second = gui::WriteToneWave(folder / "second.wav", 1.0);
    OpenThroughDialog(first);
    const std::string workCopy = Edit();
    session.prompts.Clear();

    session.prompts.messageAnswers.push_back(wxCANCEL);
    OpenThroughDialog(second);
    // Open asks for the file first and then about the edits. Import does it the other way round,
    // as FileCommandsTest checks.
    EXPECT_EQ(session.prompts.order, (std::vector<std::string>{"file", "message"}));
    EXPECT_EQ(Doc().GetPathName(), first.string());
    EXPECT_EQ(Doc().GetWorkFile(), workCopy);
    EXPECT_TRUE(Doc().IsModified());

    // New: Cancel keeps the edits; No drops them and deletes the working copy.
    session.prompts.messageAnswers.push_back(wxCANCEL);
    session.Command(ID_FILE_NEW);
    EXPECT_EQ(Doc().GetWorkFile(), workCopy);
    // After the Cancel the document is still modified, so the same command asks again. Only this
    // answer gives the edits up.
    session.prompts.messageAnswers.push_back(wxNO);
    session.Command(ID_FILE_NEW);
    EXPECT_TRUE(Doc().GetWorkPath().empty());
    EXPECT_EQ(Doc().GetFormat().wFormatTag, 0);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_FALSE(fs::exists(workCopy));
    EXPECT_EQ(session.Frame()->GetTitle(), "Sound - Pelorand");
}

// One New command runs through a chain here: the save question, the Save As dialog, the save
// itself, and only then the emptying of the document.
TEST_F(DocumentTest, YesToTheQuestionSavesAndAsksForANameWhenThereIsNone)
{
    // No file was opened before the edit, so the document has no path and the save has to ask for
    // one.
    Edit(1.0);
    const fs::path target = folder / "kept.wav";
    session.prompts.messageAnswers.push_back(wxYES);
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(target.string()));
    session.Command(ID_FILE_NEW);
    // Exactly one dialog is expected, and the test must stop without one because the first request
    // is read next.
    ASSERT_EQ(session.prompts.fileRequests.size(), 1u);
    const FileDialogRequest& request = session.prompts.fileRequests[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, "Save As");
    // The proposal is made of the title of an unnamed document, Sound, and the default extension.
    EXPECT_EQ(request.fileName, "Sound.wav");
    EXPECT_EQ(request.defaultExt, "wav");
    EXPECT_TRUE(request.filter.StartsWith("Sound Files (*.wav)|*.wav"));
    // The document is empty by now, so the format is read from the file itself. That it holds PCM
    // shows that the edit was written before New dropped it.
    EXPECT_EQ(ReadWaveFormat(target.string()), 1);
    EXPECT_TRUE(Doc().GetWorkPath().empty());   // and then New ran
}

// Save As takes one of two ways. An unedited document has its own file copied, while an edited one
// gives its working copy away. The second half starts from copy.wav, the path the first half left
// in the document.
TEST_F(DocumentTest, SaveAsMovesTheWorkingCopyOrCopiesTheOwnFile)
{
    const fs::path original = gui::WriteToneWave(folder / "original.wav", 1.0);
    OpenThroughDialog(original);
    // Read before the save, because both the copy and the original are compared with it
    // afterwards.
    const std::string originalBytes = gui::ReadBytes(original);

    // Without edits: a copy; the old file stays as it was.
    const fs::path copy = folder / "copy.wav";
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(copy.string()));
    session.Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(gui::ReadBytes(copy), originalBytes);
    EXPECT_EQ(gui::ReadBytes(original), originalBytes);
    EXPECT_EQ(Doc().GetPathName(), copy.string());
    EXPECT_EQ(session.Frame()->GetTitle(), "copy.wav - Pelorand");

    // With edits: the working copy moves onto the target and is gone.
    const std::string workCopy = Edit(0.25);
    // Read before the save, because the working copy is moved away and cannot be read afterwards.
    const std::string editedBytes = gui::ReadBytes(workCopy);
    const fs::path moved = folder / "edited.wav";
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(moved.string()));
    session.Command(ID_FILE_SAVE_AS);
    EXPECT_FALSE(fs::exists(workCopy));
    EXPECT_EQ(gui::ReadBytes(moved), editedBytes);
    EXPECT_TRUE(Doc().GetWorkFile().empty());
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(Doc().GetPathName(), moved.string());
    EXPECT_EQ(wxGetApp().GetRecentFiles()[0], wxString::FromUTF8(moved.string()));
    // The prompts are not cleared between the two saves, so this covers both.
    EXPECT_TRUE(session.prompts.messages.empty());
}

TEST_F(DocumentTest, ASavedWorkingCopyGetsTheUsersPermissions)
{
    // Cuts the file type off the mode, so that the result compares directly with a value such as
    // 0644. The set-id and sticky bits stay in.
    const auto modeOf = [](const fs::path& p) {
        // Zeroed, so that a failed stat yields mode 0 and fails the comparison instead of reading
        // an uninitialised value.
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    // With a fixed mask the expected mode does not depend on who runs the test: 0666 without the
    // bits of 022 is 0644. The mask belongs to the whole process, so the old one is kept to be put
    // back.
    const mode_t oldMask = ::umask(022);

    // A new file: as the user would create it, not private like the working copy.
    Edit();
    const fs::path fresh = folder / "fresh.wav";
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(fresh.string()));
    session.Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(modeOf(fresh), 0644u);

    // A replaced file keeps its own permissions.
    const fs::path shared = gui::WriteToneWave(folder / "shared.wav", 0.5);
    ::chmod(shared.c_str(), 0664);
    Edit();
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(shared.string()));
    session.Command(ID_FILE_SAVE_AS);
    EXPECT_TRUE(Doc().GetWorkFile().empty());
    // A new file under this mask would have 0644, so the group's write bit can only come from the
    // file that was replaced.
    EXPECT_EQ(modeOf(shared), 0664u);

    // And, where the system allows it (root), its owner.
    if (::geteuid() == 0) {
        // Both ids differ from root's own 0, so a saved file left with the owner of the process
        // would show.
        ASSERT_EQ(::chown(shared.c_str(), 4242, 4343), 0);
        Edit();
        session.prompts.fileAnswers.push_back(wxString::FromUTF8(shared.string()));
        session.Command(ID_FILE_SAVE_AS);
        struct stat st {};
        ASSERT_EQ(::stat(shared.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
    }

    ::umask(oldMask);
}

// Each case fails at a different step of the save: the check for access, the deletion of the old
// target, and the move. They share one edit, so each failure also has to leave it fit for the next
// case.
TEST_F(DocumentTest, SaveFailuresShowTheirMessageAndKeepTheEdits)
{
    const fs::path readOnly = gui::WriteToneWave(folder / "readonly.wav", 0.5);
    ::chmod(readOnly.c_str(), 0444);
    // Neither unlink nor rmdir removes a folder that has something in it, so the deletion fails
    // whichever of them is used.
    const fs::path busyFolder = folder / "folder.wav";
    fs::create_directories(busyFolder / "inside");
    const fs::path probeFolder = folder / "probe";
    fs::create_directories(probeFolder / "inside");
    // The error number for deleting a folder differs between systems. It is taken from a trial on
    // a similar folder, so that the expected message carries the number this system gives.
    const int folderDeleteError = files::Delete(probeFolder.string());
    ASSERT_NE(folderDeleteError, 0);

    struct Case {
        const char* name;
        fs::path target;
        wxString message;
    };
    const std::vector<Case> cases = {
        {"read-only target", readOnly, kMsgSaveAccessDenied},
        {"target that cannot be deleted", busyFolder, wxString::Format(kMsgSaveDeleteFailed, folderDeleteError)},
        {"target in a missing folder", folder / "missing" / "x.wav", wxString::Format(kMsgSaveMoveFailed, ENOENT)},
    };
    const std::string workCopy = Edit(0.5);
    const std::string workBytes = gui::ReadBytes(workCopy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.prompts.Clear();
        // Only a regular file has bytes to compare. For the folder and the missing target the
        // string stays empty and the comparison below is skipped.
        const std::string targetBytes = fs::is_regular_file(c.target) ? gui::ReadBytes(c.target) : "";
        session.prompts.fileAnswers.push_back(wxString::FromUTF8(c.target.string()));
        session.Command(ID_FILE_SAVE_AS);
        EXPECT_EQ(MessageTexts(), std::vector<wxString>{c.message});
        EXPECT_TRUE(session.prompts.messages[0].style & wxICON_EXCLAMATION);
        EXPECT_EQ(Doc().GetWorkFile(), workCopy);
        EXPECT_EQ(gui::ReadBytes(workCopy), workBytes);
        EXPECT_TRUE(Doc().IsModified());
        // A failed Save As must not take over the name that was chosen.
        EXPECT_TRUE(Doc().GetPathName().empty());
        if (fs::is_regular_file(c.target)) {
            EXPECT_EQ(gui::ReadBytes(c.target), targetBytes);
        }
    }
}

// Save onto another file system than the working copy's, where the copy
// cannot be completed (a full file system; without the right to mount one,
// a size limit): the user's file stays byte-identical, the working copy and
// the edit stay, the message names the move and its error, and nothing is
// left beside the file. Once there is room, the same Save succeeds.
TEST_F(DocumentTest, AFailedSaveAcrossFileSystemsKeepsTheUsersFile)
{
    // The copy is made to fail in one of two ways: a full file system, which gives ENOSPC, or a
    // limit on the file size in /dev/shm, which gives EFBIG. From here on expectedError also tells
    // which way was taken.
    test_support::FaultFolder full(test_support::Fault::FullDisk);
    fs::path place = full.Path();
    int expectedError = ENOSPC;
    // Filled only when the full file system cannot be had. It is declared out here so that the
    // folder lasts until the end of the test.
    std::optional<test_support::ScratchInFolder> shm;
    if (!full.Available()) {
        shm.emplace("/dev/shm");
        // The temp folder is passed along because the two must lie on different file systems.
        // Within one, a rename copies no bytes and neither failure would come about.
        if (!shm->Usable(gui::TempFolder())) GTEST_SKIP() << "no second file system at hand";
        place = shm->Path();
        expectedError = EFBIG;
    }
    const fs::path own = gui::WriteToneWave(place / "doc.wav", 0.25, WAVE_FORMAT_ALAW);
    const std::string ownBytes = gui::ReadBytes(own);
    OpenThroughDialog(own);
    // Five seconds of 16-bit PCM at 8000 Hz are 80000 bytes, far above the limit of 16384 below,
    // so the copy breaks off partway.
    const std::string workCopy = Edit(5.0);
    const std::string workBytes = gui::ReadBytes(workCopy);
    // Armed only after doc.wav has been written and opened. The listing comes after it, so that
    // whatever arming adds to the folder counts as having been there before.
    full.Arm();
    const auto before = test_support::SortedEntryNames(place);
    {
        // The limit ends with this block, because the second Save has to run without it.
        std::optional<test_support::FileSizeLimit> limit;
        if (expectedError == EFBIG) limit.emplace(16384);
        session.Command(ID_FILE_SAVE);
    }
    EXPECT_EQ(MessageTexts(), std::vector<wxString>{wxString::Format(kMsgSaveMoveFailed, expectedError)});
    EXPECT_EQ(gui::ReadBytes(own), ownBytes);
    EXPECT_EQ(Doc().GetWorkFile(), workCopy);
    EXPECT_EQ(gui::ReadBytes(workCopy), workBytes);
    EXPECT_TRUE(Doc().IsModified());
    // A partly written file left beside the user's own would appear here as an additional name.
    EXPECT_EQ(test_support::SortedEntryNames(place), before);

    // Makes room on the full file system. In the other case the limit has already ended with its
    // block.
    if (expectedError == ENOSPC) fs::remove(place / "filler");
    session.prompts.Clear();
    session.Command(ID_FILE_SAVE);
    EXPECT_TRUE(session.prompts.messages.empty());
    EXPECT_EQ(gui::ReadBytes(own), workBytes);
    EXPECT_FALSE(fs::exists(workCopy));
    EXPECT_FALSE(Doc().IsModified());
}

// The document has no edits here, so both saves take the copying way and report its message with
// the error number.
TEST_F(DocumentTest, CopyFailuresLeaveTheFilesAsTheyWere)
{
    const fs::path own = gui::WriteToneWave(folder / "own.wav", 0.5);
    const fs::path readOnly = gui::WriteToneWave(folder / "other.wav", 0.25);
    ::chmod(readOnly.c_str(), 0444);
    OpenThroughDialog(own);
    const std::string ownBytes = gui::ReadBytes(own);
    const std::string otherBytes = gui::ReadBytes(readOnly);

    // Save of an unedited file onto itself: the copy is refused.
    session.Command(ID_FILE_SAVE);
    EXPECT_EQ(MessageTexts(), std::vector<wxString>{wxString::Format(kMsgSaveCopyFailed, EBUSY)});
    EXPECT_EQ(gui::ReadBytes(own), ownBytes);

    session.prompts.Clear();
    session.prompts.fileAnswers.push_back(wxString::FromUTF8(readOnly.string()));
    session.Command(ID_FILE_SAVE_AS);
    // A read-only target meets a different message here than with edits: a moved working copy
    // gives kMsgSaveAccessDenied, while the copy reports its own error, EACCES.
    EXPECT_EQ(MessageTexts(), std::vector<wxString>{wxString::Format(kMsgSaveCopyFailed, EACCES)});
    EXPECT_EQ(gui::ReadBytes(readOnly), otherBytes);
    EXPECT_EQ(Doc().GetPathName(), own.string());
}

TEST_F(DocumentTest, NothingIsSavedDuringARecording)
{
    Edit(0.5);
    Doc().SetRecording(true);
    const fs::path target = folder / "during.wav";
    // The save commands are disabled during a recording, so the document is called directly. It
    // has to refuse by itself, returning false without a message.
    EXPECT_FALSE(Doc().OnSaveDocument(wxString::FromUTF8(target.string())));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(session.prompts.messages.empty());
    EXPECT_TRUE(Doc().IsModified());
    Doc().SetRecording(false);
}

TEST_F(DocumentTest, SetWorkFileRules)
{
    const std::string first = Edit(0.5);
    // A file the format reader rejects stays the working copy with tag 0.
    const fs::path rejected = gui::WriteToneWave(gui::TempFolder() / "stereo.wav", 0.5, 1, 8000, 2);
    // Handing over another working copy deletes the previous one, even when the new file turns out
    // to have a format the document cannot use.
    Doc().SetWorkFile(rejected.string());
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(Doc().GetWorkFile(), rejected.string());
    EXPECT_EQ(Doc().GetFormat().wFormatTag, 0);
    // Save goes by the format tag and not by the presence of a working copy, so it is disabled
    // here although there is a file.
    EXPECT_FALSE(session.IsEnabled(ID_FILE_SAVE));
    // An empty path zeroes the format and deletes nothing.
    const std::string second = Edit(0.5);
    Doc().SetWorkFile("");
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(Doc().GetFormat().wFormatTag, 0);
    EXPECT_TRUE(Doc().GetWorkPath().empty());
    // Once the document has let go of the file, the test has to remove it.
    fs::remove(second);
}

TEST_F(DocumentTest, ClosingAfterNoLeavesNoWorkingCopy)
{
    const std::string workCopy = Edit(0.5);
    // Queued before Close, because the save question comes up while the window is closing.
    session.prompts.messageAnswers.push_back(wxNO);
    session.Frame()->Close();
    // Waits for the application to end before looking for the file, as the working copy may last
    // as long as the application does.
    session.WaitFor([&] { return !session.IsRunning(); });
    EXPECT_FALSE(session.IsRunning());
    EXPECT_FALSE(fs::exists(workCopy));
}

// The folder is reported with the system's error text, the pipe and the device with sentences of
// their own. The document opened first must still be there after each of them.
TEST_F(DocumentTest, AFileThatCannotBeReadIsReportedAndChangesNothing)
{
    const fs::path good = gui::WriteToneWave(folder / "good.wav", 0.5);
    OpenThroughDialog(good);
    // A named pipe without a writer would block a plain open: the window
    // must go on and say what the file is.
    const fs::path pipe = folder / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        fs::path path;
        wxString reason;
    } cases[] = {
        {gui::MakeFolder("files/folder.wav"), strerror(EISDIR)},
        {pipe, "It is a named pipe, not a file."},
        {"/dev/null", "It is a device, not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        session.prompts.Clear();
        OpenThroughDialog(c.path);
        // The document is unmodified, so no save question is mixed in and the report has to be the
        // only message.
        ASSERT_EQ(session.prompts.messages.size(), 1u);
        EXPECT_EQ(session.prompts.messages[0].text,
                  wxString::Format(kMsgCannotOpenFile, wxString::FromUTF8(c.path.string()), c.reason));
        EXPECT_EQ(Doc().GetPathName(), good.string());
        EXPECT_EQ(Doc().GetFormat().wFormatTag, 1);
    }
}
