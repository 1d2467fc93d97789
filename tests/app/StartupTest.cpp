// Starting the application: with a file, with a rejected file, with a
// conversion switch; the About box; the profile; the recent-file list;
// files dropped on the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/menu.h>
#include <wx/stattext.h>

#include "app/PelorandApp.h"
#include "app/Version.h"
#include "core/Conversions.h"
#include "core/SoundFiles.h"
#include "document/MainFrame.h"
#include "document/PelorandDoc.h"
#include "document/Profile.h"
#include "document/TelephoneOffer.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"

namespace fs = std::filesystem;
using gui::AppSession;

namespace {

// Runs the application inside the test process through one AppSession that the tests share. A test
// queues its answers to message boxes and file dialogs first, then starts the session or sends a
// command, and afterwards reads what was asked from session.prompts.
class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The session outlives a single test, so prompts recorded by an earlier test must go
        // before this one counts its own.
        folder = gui::MakeFolder("files");
        session.prompts.Clear();
    }
    // This runs even when an ASSERT has left the test early, and also after a start that failed or
    // a test that stopped the session itself, so Stop has to accept a session that is not running.
    void TearDown() override { session.Stop(); }

    static wxString Path(const fs::path& p) { return wxString::FromUTF8(p.string()); }
    static std::vector<wxString> Paths(std::initializer_list<fs::path> list)
    {
        std::vector<wxString> out;
        for (const auto& p : list) out.push_back(Path(p));
        return out;
    }
    // Copies the names into a vector, so the result can be compared with Paths and does not change
    // when the application's own list does.
    static std::vector<wxString> Recent()
    {
        const wxArrayString& files = wxGetApp().GetRecentFiles();
        return {files.begin(), files.end()};
    }

    AppSession& session = AppSession::Get();
    fs::path folder;
};

}  // namespace

TEST_F(StartupTest, AFileOnTheCommandLineOpensInTheWindow)
{
    const fs::path wave = gui::WriteToneWave(folder / "call.wav", 1.0);
    ASSERT_TRUE(session.Start({wave.string()}));
    EXPECT_TRUE(session.Frame()->IsShown());
    EXPECT_EQ(session.Doc()->GetPathName(), wave.string());
    EXPECT_EQ(session.Frame()->GetTitle(), "call.wav - Pelorand");
    EXPECT_TRUE(session.prompts.messages.empty());
}

TEST_F(StartupTest, ARejectedFileOnTheCommandLineEndsTheProgram)
{
    // Two channels are what sets this file apart from the one that opens directly in the test
    // above.
    const fs::path stereo = gui::WriteToneWave(folder / "stereo.wav", 0.5, 1, 8000, 2);
    // The question comes up while Start is still running, so its answer has to be queued
    // beforehand.
    session.prompts.messageAnswers.push_back(wxNO);   // no telephone copy
    EXPECT_FALSE(session.Start({stereo.string()}));
    EXPECT_FALSE(session.IsRunning());
    // The order matters: first the offer of a telephone copy, then, after the No, the refusal of
    // the format.
    ASSERT_EQ(session.prompts.messages.size(), 2u);
    EXPECT_EQ(session.prompts.messages[0].text,
              wxString::Format(kAskTelephoneCopy, "stereo.wav", "8000 Hz stereo (WAV, Signed 16 bit PCM)"));
    EXPECT_EQ(session.prompts.messages[1].text, kMsgCannotHandleFormat);
    // Start reports failure because no window stays open, yet the process exit code remains 0.
    EXPECT_EQ(wxGetApp().m_nExitCode, 0);
}

TEST_F(StartupTest, AnotherSoundFileOnTheCommandLineOpensAsATelephoneCopy)
{
    const fs::path stereo = gui::WriteToneWave(folder / "stereo.wav", 0.5, 1, 8000, 2);
    session.prompts.messageAnswers.push_back(wxYES);
    ASSERT_TRUE(session.Start({stereo.string()}));
    EXPECT_EQ(session.prompts.messages.size(), 1u);
    // The copy has no path of its own and counts as modified, so it is unsaved work; its title is
    // built from the source's name, "stereo" giving "stereo (telephone).wav".
    EXPECT_EQ(session.Doc()->GetPathName(), "");
    EXPECT_TRUE(session.Doc()->IsModified());
    EXPECT_EQ(session.Doc()->GetFormat().nChannels, 1);
    EXPECT_EQ(session.Frame()->GetTitle(), "stereo (telephone).wav - Pelorand");
}

TEST_F(StartupTest, ARawFileByNameRunsTheImportRoadInTheWindow)
{
    const std::string raw(800, '\x35');
    const fs::path alw = folder / "call.alw";
    std::ofstream(alw, std::ios::binary) << raw;
    const fs::path expected = folder / "expected.wav";
    // The converter's own result is the reference. The window's work file must later match it byte
    // for byte, which ties the two ways of importing together.
    ASSERT_EQ(ImportRawFile(alw.string(), WAVE_FORMAT_ALAW, expected.string()), CONV_OK);

    // From the command line (and so a double-click in the file manager).
    ASSERT_TRUE(session.Start({alw.string()}));
    EXPECT_TRUE(session.prompts.messages.empty());
    EXPECT_TRUE(session.Doc()->GetPathName().empty());
    EXPECT_TRUE(session.Doc()->IsModified());
    EXPECT_EQ(session.Doc()->GetFormat().wFormatTag, WAVE_FORMAT_ALAW);
    const std::string work = session.Doc()->GetWorkFile();
    // An empty name would make the read below meaningless, so the test stops here.
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(gui::ReadBytes(work), gui::ReadBytes(expected));
    EXPECT_TRUE(fs::exists(alw));

    // Dropped on the window, in any letter case: mu-law; the save question first.
    const fs::path ulw = folder / "other.ULW";
    std::ofstream(ulw, std::ios::binary) << raw;
    // The imported sound is still unsaved, so replacing it by the dropped file raises the save
    // question; No discards it.
    session.prompts.messageAnswers.push_back(wxNO);
    auto* names = new wxString[1]{Path(ulw)};
    wxDropFilesEvent event(wxEVT_DROP_FILES, 1, names);
    session.Frame()->ProcessWindowEvent(event);
    ASSERT_EQ(session.prompts.messages.size(), 1u);   // the save question only
    EXPECT_EQ(session.Doc()->GetFormat().wFormatTag, WAVE_FORMAT_MULAW);
    EXPECT_TRUE(session.Doc()->GetPathName().empty());
    // The running session has to end before the next Start can take another command line.
    session.Stop();

    // A wave file under a raw name is the Open road's; an empty raw file is
    // taken by neither road and ends the program as before.
    const fs::path wave = gui::WriteToneWave(folder / "wave.alw", 0.25);
    ASSERT_TRUE(session.Start({wave.string()}));
    EXPECT_EQ(session.Doc()->GetPathName(), wave.string());
    session.Stop();
    // Forgets the save question answered above, so the count below covers this start alone.
    session.prompts.Clear();
    const fs::path empty = folder / "empty.ulw";
    // Opening the stream for output is enough to create the file with no bytes in it.
    std::ofstream(empty, std::ios::binary).flush();
    EXPECT_FALSE(session.Start({empty.string()}));
    ASSERT_EQ(session.prompts.messages.size(), 1u);
    EXPECT_EQ(session.prompts.messages[0].text, kMsgCannotHandleFormat);
}

TEST_F(StartupTest, AConversionSwitchConvertsWithoutAWindow)
{
    const fs::path raw = folder / "call.alw";
    std::ofstream(raw, std::ios::binary) << std::string(800, '\x55');
    // Start returns false here although the conversion succeeds, because a conversion run leaves
    // no window open. Success shows in the exit code and in call.wav, written beside the raw
    // source.
    EXPECT_FALSE(session.Start({raw.string(), "--import"}));
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(wxGetApp().m_nExitCode, 0);
    EXPECT_EQ(ReadWaveFormat((folder / "call.wav").string()), 6);
}

TEST_F(StartupTest, AboutBoxShowsTheVersion)
{
    ASSERT_TRUE(session.Start());
    wxString version;
    // Stands in for the user while the dialog is modal: it looks through the dialog's direct
    // children and returns the button that closes it. If no label matches, version stays empty and
    // the last comparison fails.
    session.prompts.onModal = [&](wxDialog& dialog) {
        for (wxWindow* child : dialog.GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == kPelorandVersionText)
                version = text->GetLabel();
        return wxID_OK;
    };
    session.Command(ID_APP_ABOUT);
    EXPECT_EQ(session.prompts.dialogTitles, std::vector<wxString>{"About Pelorand"});
    EXPECT_EQ(version, kPelorandVersionText);
}

TEST_F(StartupTest, SettingsLiveInTheUsersConfigurationFolder)
{
    ASSERT_TRUE(session.Start());
    WriteProfileInt(kProfileAutoRewind, 1);
    WriteProfileString(kProfileImportFile, "2,/a,b");
    const fs::path store = gui::ProfileFile();
    // The file is read while the session is still running, so the two writes must have reached the
    // disk without waiting for the program to end.
    const std::string text = gui::ReadBytes(store);
    EXPECT_NE(text.find("[Settings]"), std::string::npos);
    EXPECT_NE(text.find("AutoRwnd=1"), std::string::npos);
    session.Stop();
    ASSERT_TRUE(session.Start());
    EXPECT_EQ(GetProfileInt(kProfileAutoRewind, 0), 1);
    // The comma and the slash in the value have to come back unchanged after the restart.
    EXPECT_EQ(GetProfileString(kProfileImportFile), "2,/a,b");
    // This test stored nothing under that key, so the default handed in comes back.
    EXPECT_EQ(GetProfileInt(kProfileSrcLine, -1), -1);
}

TEST_F(StartupTest, TheRecentFileListKeepsFourAndDropsFilesThatNoLongerOpen)
{
    ASSERT_TRUE(session.Start());
    std::vector<fs::path> files;
    for (int i = 1; i <= 5; ++i) {
        files.push_back(gui::WriteToneWave(folder / ("take" + std::to_string(i) + ".wav"), 0.25));
        // Each Open command takes its file name from this queue, so the answer goes in before the
        // command.
        session.prompts.fileAnswers.push_back(Path(files.back()));
        session.Command(ID_FILE_OPEN);
    }
    // The newest comes first, and the fifth file has pushed out files[0].
    const auto expected = Paths({files[4], files[3], files[2], files[1]});
    EXPECT_EQ(Recent(), expected);
    EXPECT_EQ(session.prompts.fileRequests.back().title, "Open");

    // The list sits before Exit in the File menu and survives a restart.
    wxMenu* fileMenu = session.Frame()->GetMenuBar()->GetMenu(0);
    size_t exitPos = 0, firstPos = 0;
    ASSERT_NE(fileMenu->FindChildItem(ID_APP_EXIT, &exitPos), nullptr);
    ASSERT_NE(fileMenu->FindChildItem(ID_FILE_MRU_FILE1, &firstPos), nullptr);
    EXPECT_EQ(firstPos + 5, exitPos);   // four entries and a separator
    EXPECT_EQ(fileMenu->FindItem(ID_FILE_MRU_FILE1)->GetItemLabel(), "&1 " + Path(files[4]));
    session.Stop();
    ASSERT_TRUE(session.Start());
    EXPECT_EQ(Recent(), expected);

    // The second entry opens from the menu; a vanished file leaves the list.
    session.Command(ID_FILE_MRU_FILE1 + 1);
    // The list was 4, 3, 2, 1 by index into files, so the second entry is files[3]. Opening it
    // moves it to the front: 3, 4, 2, 1. That puts files[1] in fourth place, which is the entry
    // removed from disk and chosen next.
    EXPECT_EQ(session.Doc()->GetPathName(), files[3].string());
    fs::remove(files[1]);
    session.Command(ID_FILE_MRU_FILE1 + 3);
    // The failed open leaves the current document in place and takes just the missing name off the
    // list.
    EXPECT_EQ(session.Doc()->GetPathName(), files[3].string());
    EXPECT_EQ(Recent(), Paths({files[3], files[4], files[2]}));
}

TEST_F(StartupTest, DroppedFilesOpenThroughTheSameRoad)
{
    ASSERT_TRUE(session.Start());
    const fs::path wave = gui::WriteToneWave(folder / "dropped.wav", 0.25);
    auto* names = new wxString[1]{Path(wave)};   // the event owns the array
    wxDropFilesEvent event(wxEVT_DROP_FILES, 1, names);
    session.Frame()->ProcessWindowEvent(event);
    EXPECT_EQ(session.Doc()->GetPathName(), wave.string());

    // The file that is open already is only brought forward: no question.
    session.Doc()->SetModifiedFlag(true);
    // Sends the same event a second time. Since the document is now marked modified, opening it
    // afresh would raise the save question; an empty message list and a flag still set show that
    // it was left alone.
    session.Frame()->ProcessWindowEvent(event);
    EXPECT_TRUE(session.prompts.messages.empty());
    EXPECT_TRUE(session.Doc()->IsModified());
}
