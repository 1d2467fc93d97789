// Record in the running application, from the default source while a known
// tone plays into its feed: into a new document, over the start of a sound,
// at its end in each of the three codings, while playback is paused; the
// states during a recording; and the failures with their messages.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "document/MainFrame.h"
#include "record/EditMessages.h"
#include "tests/record/EditTestSupport.h"

using namespace edit_test;

namespace {

// Runs the Record command in a live session and judges the outcome from the working copy's samples
// and the document's and window's state. A typical test opens or omits a sound, sets the slider
// where recording should begin, and lets RecordFor run the command to a recorded length while a
// ToneFeed plays. The fed tone is 1000 Hz and the old sound 440 Hz, so the frequency found in a
// stretch tells whether it was newly recorded or kept. The two failure tests at the end issue the
// command directly, since it must come back by itself with one message.
class RecordingTest : public gui::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the flag is checked
        // here before the view is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(View().CanRecord() && View().CanSave());
    }
};

// Makes every new file descriptor fail until destroyed.
class NoFreeDescriptors {
public:
    // Lowers the limit to the lowest free descriptor number. With 0 to 9 open, dup returns 10 and
    // the limit becomes 10, so a new descriptor would need a number the limit forbids. Descriptors
    // already open go on working, but closing one below the limit while this object lives would
    // free a usable number.
    NoFreeDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit none = m_saved;
        // Only the soft limit changes; the hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

}  // namespace

TEST_F(RecordingTest, IntoANewDocumentGivesAModifiedPcmWorkingCopy)
{
    // Title and caption are taken beforehand because a recording must leave both as they were,
    // even though the document becomes modified.
    const wxString title = Doc().GetTitle();
    const wxString caption = session.Frame()->GetTitle();
    ToneFeed feed;
    ASSERT_TRUE(feed.Started());

    // The lambda is called from RecordFor's timer while the Record command has not yet returned,
    // so it sees the state in the middle of a recording.
    RecordFor(session, 1500, [&] {
        // While recording only Stop is available among the sound commands,
        // and the window refuses to close.
        struct Row {
            int id;
            bool enabled;
        };
        for (const Row& row : {Row{ID_SOUND_STOP, true}, Row{ID_SOUND_PLAY, false}, Row{ID_SOUND_PAUSE, false},
                               Row{ID_SOUND_REWIND, false}, Row{ID_SOUND_RECORD, false},
                               Row{ID_SOUND_DELETE_BEFORE, false}, Row{ID_SOUND_DELETE_AFTER, false},
                               Row{ID_SETTINGS_AUDIO_SOURCE, false}, Row{ID_FILE_SAVE, false},
                               Row{ID_FILE_OPEN, false}})
            EXPECT_EQ(session.IsEnabled(row.id), row.enabled) << row.id;
        EXPECT_TRUE(Doc().IsRecording());
        EXPECT_TRUE(ViewTestAccess::RecordingMeters(View())) << "the input is metered while recording";
        // A refused close shows only afterwards, when the frame is still there once the command
        // has returned.
        session.Frame()->Close();
    });
    feed.Stop();

    // Fatal, because the checks below use the frame and its document.
    ASSERT_NE(session.Frame(), nullptr) << "the window closed during the recording";
    EXPECT_FALSE(Doc().IsRecording());
    EXPECT_FALSE(ViewTestAccess::RecordingMeters(View()));
    EXPECT_FALSE(ViewTestAccess::PlayTimerRunning(View()));
    EXPECT_EQ(View().GetOpenDevice(), 0u);
    ASSERT_FALSE(Doc().GetWorkFile().empty());
    EXPECT_EQ(fs::path(Doc().GetWorkFile()).parent_path(), gui::TempFolder());
    EXPECT_TRUE(Doc().GetPathName().empty());
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().GetTitle(), title);
    EXPECT_EQ(session.Frame()->GetTitle(), caption);

    const Wave wave = ReadWave(Doc().GetWorkFile());
    EXPECT_EQ(wave.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave.format.nChannels, 1);
    EXPECT_EQ(wave.format.nSamplesPerSec, 8000u);
    EXPECT_EQ(wave.format.wBitsPerSample, 16);
    EXPECT_EQ(wave.format.nBlockAlign, 2);
    // A lower bound only: RecordFor polls every 20 ms and stops at the first position at or past
    // the target, so the sound runs somewhat longer.
    EXPECT_GE(wave.LengthMs(), 1500);
    // 300 to 1400 ms gives 11 windows of 100 ms, of which at least 9 must hold the fed tone (9/11
    // is 0.82). The edges of the recording are not judged.
    EXPECT_GE(ShareDominatedBy(wave.samples, 300, 1400, kFedToneHz, kOldToneHz), 0.8);

    // The slider covers the new sound and stands where Stop put it.
    EXPECT_EQ(static_cast<int>(View().GetLength()), wave.LengthMs());
    EXPECT_EQ(ViewTestAccess::PositionSlider(View())->GetMax(), wave.LengthMs());
    EXPECT_EQ(ViewTestAccess::PositionSlider(View())->GetValue(), 0);
    EXPECT_TRUE(ViewTestAccess::PositionSlider(View())->IsEnabled());
    EXPECT_EQ(TempFiles().size(), 1u) << "only the working copy";
    EXPECT_TRUE(session.prompts.messages.empty());
}

TEST_F(RecordingTest, OverTheStartOfASoundKeepsTheRestOfIt)
{
    const fs::path user = gui::WriteToneWave(folder / "ten seconds.wav", 10.0);
    const std::string userBytes = gui::ReadBytes(user);
    Open(session, user);
    ASSERT_EQ(View().GetLength(), 10000u);
    ASSERT_EQ(ViewTestAccess::PositionSlider(View())->GetValue(), 0);
    const Wave old = ReadWave(user);

    ToneFeed feed;
    ASSERT_TRUE(feed.Started());
    RecordFor(session, 3000);
    feed.Stop();

    EXPECT_EQ(gui::ReadBytes(user), userBytes) << "the user's file is only written by Save";
    ASSERT_FALSE(Doc().GetWorkFile().empty());
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().GetTitle(), "ten seconds.wav");
    const Wave wave = ReadWave(Doc().GetWorkFile());
    EXPECT_EQ(wave.format.wFormatTag, WAVE_FORMAT_PCM);
    // Recording overwrites and does not insert: about 3 s laid over a 10 s sound leaves the sample
    // count unchanged.
    EXPECT_EQ(wave.samples.size(), old.samples.size()) << "a recording inside the sound keeps its length";
    EXPECT_EQ(View().GetLength(), 10000u);
    EXPECT_GE(ShareDominatedBy(wave.samples, 500, 2500, kFedToneHz, kOldToneHz), 0.8);
    // The recording ends a little past 3000 ms, so the comparison starts at 4500 ms to leave room
    // for the overrun. At 16 bytes per ms that is byte 72000 of 160000.
    EXPECT_EQ(Stretch(wave.bytes, 4500, 10000, 16), Stretch(old.bytes, 4500, 10000, 16))
        << "the old sound after the recorded stretch stays as it was";
}

TEST_F(RecordingTest, AtTheEndLengthensTheSoundInItsOwnCoding)
{
    struct Row {
        const char* name;
        int tag;
        // 8000 samples a second are 8 per ms: 16 bytes in 16-bit PCM, 8 in the one-byte codings.
        int bytesPerMs;
    };
    for (const Row& row : {Row{"PCM", WAVE_FORMAT_PCM, 16}, Row{"A-law", WAVE_FORMAT_ALAW, 8},
                           Row{"mu-law", WAVE_FORMAT_MULAW, 8}}) {
        SCOPED_TRACE(row.name);
        const fs::path user = gui::WriteToneWave(folder / (std::string(row.name) + ".wav"), 2.0, row.tag);
        Open(session, user);
        ASSERT_EQ(View().GetLength(), 2000u);
        // RecordFor reads its starting point from the slider, so 1500 ms more makes it stop at
        // 3500 ms or later.
        ViewTestAccess::PositionSlider(View())->SetValue(2000);
        const Wave old = ReadWave(user);

        ToneFeed feed;
        ASSERT_TRUE(feed.Started());
        RecordFor(session, 1500);
        feed.Stop();

        const Wave wave = ReadWave(Doc().GetWorkFile());
        EXPECT_EQ(wave.format.wFormatTag, row.tag);
        EXPECT_EQ(Doc().GetFormat().wFormatTag, row.tag);
        EXPECT_GE(wave.LengthMs(), 3500);
        EXPECT_EQ(static_cast<int>(View().GetLength()), wave.LengthMs());
        EXPECT_EQ(ViewTestAccess::PositionSlider(View())->GetMax(), wave.LengthMs());
        // Compared as stored bytes, not decoded samples, so the old part must come through without
        // being coded anew.
        EXPECT_EQ(Stretch(wave.bytes, 0, 2000, row.bytesPerMs), old.bytes);
        EXPECT_GE(ShareDominatedBy(wave.samples, 2300, 3400, kFedToneHz, kOldToneHz), 0.8);
        EXPECT_TRUE(Doc().IsModified());
        Doc().Modify(false);   // the next open asks no question
    }
}

// A recording is written once, as it comes in: the working copy is the very
// file written while recording (no whole second copy replaced it), and it
// holds what the device's own save writes of that sound, for a new
// document, over and past the end of a mu-law sound, and in another shape.
TEST_F(RecordingTest, TheWorkingCopyIsTheFileWrittenWhileRecordingAsTheDeviceSavesIt)
{
    struct Row {
        const char* name;
        int tag;   // 0: a new document
        int rate;
        int channels;
    };
    for (const Row& row : {Row{"new document", 0, 8000, 1}, Row{"mu-law", WAVE_FORMAT_MULAW, 8000, 1},
                           Row{"A-law stereo 16 kHz", WAVE_FORMAT_ALAW, 16000, 2}}) {
        SCOPED_TRACE(row.name);
        if (row.tag != 0) {
            Open(session, gui::WriteToneWave(folder / (std::string(row.name) + ".wav"), 2.0, row.tag, row.rate,
                                             row.channels));
            // Starting at 1000 ms in a 2000 ms sound, 1500 ms of recording first overwrites the
            // second half and then runs past the end.
            ViewTestAccess::PositionSlider(View())->SetValue(1000);
        }
        // Inode numbers of the temporary files, noted during the recording. A file that later took
        // over the same path would show another number.
        std::map<fs::path, ino_t> written;
        ToneFeed feed;
        ASSERT_TRUE(feed.Started());
        RecordFor(session, 1500, [&] {
            for (const fs::path& file : TempFiles()) {
                struct stat st{};
                if (::stat(file.c_str(), &st) == 0) written[file] = st.st_ino;
            }
        });
        feed.Stop();

        const fs::path work = Doc().GetWorkFile();
        // Must come before the lookup below, since operator[] would add a missing path with inode
        // 0.
        ASSERT_EQ(written.count(work), 1u) << "the working copy is a file that was there while recording";
        struct stat st{};
        ASSERT_EQ(::stat(work.c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, written[work]) << "the file written while recording, not a copy saved over it";
        EXPECT_GE(ReadWave(work).LengthMs(), row.tag == 0 ? 1500 : 2500);

        const fs::path saved = folder / "saved.wav";
        ASSERT_EQ(MciSendString("open " + MciQuotePath(work.string()) + " type waveaudio alias probe", nullptr, nullptr),
                  0u);
        // Not fatal, so that the probe is closed even if the save fails; the next row opens the
        // same alias again.
        EXPECT_EQ(MciSendString("save probe " + MciQuotePath(saved.string()), nullptr, nullptr), 0u);
        MciSendString("close probe", nullptr, nullptr);
        EXPECT_EQ(gui::ReadBytes(work), gui::ReadBytes(saved));
        Doc().Modify(false);   // the next open asks no question
    }
}

TEST_F(RecordingTest, WhilePausedClosesPlaybackAndRecordsFromTheSlider)
{
    const fs::path user = gui::WriteToneWave(folder / "six.wav", 6.0);
    Open(session, user);
    const Wave old = ReadWave(user);
    PlayAndPauseAfter(session, 1000);
    // Recording begins at the slider, so its value, not the paused device's position, divides old
    // sound from new below.
    const int slider = ViewTestAccess::PositionSlider(View())->GetValue();
    ASSERT_GT(slider, 0);
    ASSERT_TRUE(session.IsEnabled(ID_SOUND_RECORD));

    ToneFeed feed;
    ASSERT_TRUE(feed.Started());
    // With no device left under the alias, the status query brings back an empty reply.
    RecordFor(session, 1200, [] { EXPECT_EQ(Ask("status snd mode"), "") << "playback is closed"; });
    feed.Stop();

    const Wave wave = ReadWave(Doc().GetWorkFile());
    ASSERT_EQ(wave.samples.size(), old.samples.size());
    EXPECT_EQ(Stretch(wave.bytes, 0, slider, 16), Stretch(old.bytes, 0, slider, 16));
    EXPECT_GE(ShareDominatedBy(wave.samples, slider + 300, slider + 1100, kFedToneHz, kOldToneHz), 0.8);
    // With the slider at 1100, bytes must match up to 1100 ms and from 3100 ms on, while the fed
    // tone is sought from 1400 to 2200 ms. The gap after about 2300 ms allows for a late stop.
    EXPECT_EQ(Stretch(wave.bytes, slider + 2000, 6000, 16), Stretch(old.bytes, slider + 2000, 6000, 16));
    EXPECT_EQ(View().GetOpenDevice(), 0u);
    EXPECT_TRUE(session.IsEnabled(ID_SOUND_PLAY));
}

TEST_F(RecordingTest, WithoutATemporaryNameNothingChanges)
{
    const fs::path user = gui::WriteToneWave(folder / "one.wav", 1.0);
    struct Row {
        const char* name;
        bool openFile;
    };
    // The new document comes first, as opening the file replaces it.
    for (const Row& row : {Row{"new document", false}, Row{"opened file", true}}) {
        SCOPED_TRACE(row.name);
        if (row.openFile) Open(session, user);
        const std::string workPath = Doc().GetWorkPath();
        session.prompts.Clear();
        {
            // The block ends before the checks because TempFiles needs a descriptor of its own to
            // read the folder.
            NoFreeDescriptors exhausted;
            session.Command(ID_SOUND_RECORD);
        }
        ASSERT_EQ(session.prompts.messages.size(), 1u);
        EXPECT_EQ(session.prompts.messages[0].text, kMsgNoTempFileName);
        EXPECT_TRUE(session.prompts.messages[0].style & wxICON_ERROR);
        EXPECT_EQ(Doc().GetWorkPath(), workPath);
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_FALSE(Doc().IsRecording());
        EXPECT_FALSE(ViewTestAccess::PlayTimerRunning(View()));
        EXPECT_TRUE(TempFiles().empty());
        EXPECT_TRUE(session.IsEnabled(ID_SOUND_RECORD));
    }
}

TEST_F(RecordingTest, AFailingOpenShowsTheDevicesErrorAndLeavesNoTemporaryFile)
{
    const fs::path user = gui::WriteToneWave(folder / "gone.wav", 1.0);
    Open(session, user);
    // The file goes only after the document is open, so Record is what meets the failure. The
    // probe's error code gives the text expected in the message.
    const unsigned long openError = RemoveWhileOpen(user);
    ASSERT_NE(openError, 0u);

    session.Command(ID_SOUND_RECORD);

    ASSERT_EQ(session.prompts.messages.size(), 1u);
    EXPECT_EQ(session.prompts.messages[0].text, kMsgCannotRecord + CPelorandView::GetMciErrorText(openError));
    // Were the error text empty, the comparison above would pass on the prefix alone.
    EXPECT_NE(CPelorandView::GetMciErrorText(openError), "");
    // The document still points at the user's path although that file is gone, and no working copy
    // has taken its place.
    EXPECT_EQ(Doc().GetWorkPath(), user.string());
    EXPECT_TRUE(Doc().GetWorkFile().empty());
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_FALSE(Doc().IsRecording());
    EXPECT_EQ(View().GetOpenDevice(), 0u);
    EXPECT_FALSE(ViewTestAccess::PlayTimerRunning(View()));
    EXPECT_TRUE(TempFiles().empty()) << "the unused target is removed";
    EXPECT_TRUE(session.IsEnabled(ID_SOUND_RECORD));
}
