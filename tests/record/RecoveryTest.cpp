// Unsaved work survives the end of the window program: a child copy of this
// test program edits (or records) and is then ended by a signal, SIGKILL
// included; the next start offers the work back. Yes opens it, modified,
// under its original name; No deletes it; nothing else is left behind, and
// a live instance's work is never offered. A recording that outgrows the
// temporary folder keeps what was written while it ran.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "document/FormatChooser.h"
#include "document/RecoveredWork.h"
#include "record/EditMessages.h"
#include "tests/record/EditTestSupport.h"
#include "tests/support/Faults.h"

using namespace edit_test;

extern char** environ;

namespace {

constexpr const char* kChildFolder = "PEL_RECOVERY_CHILD";
constexpr const char* kChildMode = "PEL_RECOVERY_MODE";
constexpr const char* kChildFile = "PEL_RECOVERY_FILE";

// Every file the program keeps in `folder`, the recovery record included.
std::vector<std::string> ProgramFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Pel", 0) == 0 || name.rfind(".Pel", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// This test program again, running only the child below.
class Child {
public:
    Child(const fs::path& folder, const std::string& mode, const fs::path& file)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string(kChildFolder) + "=" + folder.string());
        env.push_back(std::string(kChildMode) + "=" + mode);
        env.push_back(std::string(kChildFile) + "=" + file.string());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=RecoveryChild.WorksUntilItIsEnded";
        char* argv[] = {self.data(), filter.data(), nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execve(self.c_str(), argv, envp.data());
            ::_exit(127);
        }
    }
    ~Child()
    {
        if (m_pid > 0) End(SIGKILL);
    }
    // The wait status after `signo`.
    int End(int signo)
    {
        ::kill(m_pid, signo);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
};

bool WaitForFile(const fs::path& path)
{
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

}  // namespace

// The child: opens the file, changes it twice (or records into it), says
// what its sound is now, and goes on until a signal ends it.
TEST(RecoveryChild, WorksUntilItIsEnded)
{
    const char* folder = std::getenv(kChildFolder);
    if (!folder) GTEST_SKIP() << "runs only as the child of the recovery tests";
    const fs::path dir = folder;
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    gui::AppSession& session = gui::AppSession::Get();
    ASSERT_TRUE(session.Start({std::getenv(kChildFile)}));
    session.prompts.Clear();
    if (std::string(std::getenv(kChildMode)) == "edit") {
        ConvertTo(session, WAVE_FORMAT_ALAW);
        ConvertTo(session, WAVE_FORMAT_MULAW);
        ASSERT_TRUE(session.Doc()->IsModified());
        std::ofstream(dir / "expected", std::ios::binary) << gui::ReadBytes(session.Doc()->GetWorkPath());
        std::ofstream(dir / "ready") << "edited";
        session.WaitFor([] { return false; }, 60s);
    } else {
        RecordFor(session, 60000, [&] { std::ofstream(dir / "ready") << "recording"; });
        session.WaitFor([] { return false; }, 60s);   // the program's main loop goes on
    }
}

class RecoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = gui::MakeFolder("recovery");
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        user = gui::WriteToneWave(dir / "call.wav", 6.0);
        userBytes = gui::ReadBytes(user);
    }
    void TearDown() override
    {
        session.Stop();
        setenv("TMPDIR", gui::TempFolder().c_str(), 1);
    }

    gui::AppSession& session = gui::AppSession::Get();
    fs::path dir, user;
    std::string userBytes;
};

TEST_F(RecoveryTest, AnEditEndedBySignalOrKillIsOfferedAtTheNextStart)
{
    struct Case {
        int signo;
        int answer;
    };
    for (const Case c : {Case{SIGKILL, wxYES}, Case{SIGTERM, wxYES}, Case{SIGHUP, wxNO}, Case{SIGINT, wxYES}}) {
        SCOPED_TRACE(strsignal(c.signo));
        fs::remove(dir / "ready");
        Child child(dir, "edit", user);
        ASSERT_TRUE(WaitForFile(dir / "ready"));
        const std::string expected = gui::ReadBytes(dir / "expected");

        // A second instance leaves the live one's work alone.
        session.prompts.Clear();
        ASSERT_TRUE(session.Start());
        EXPECT_TRUE(session.prompts.messages.empty());
        session.Stop();

        const int status = child.End(c.signo);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signo) << status;
        // A signal the program sees removes the history's files at once;
        // after SIGKILL they go at the next start.
        const auto left = ProgramFiles(dir / "tmp");
        EXPECT_EQ(left.size(), c.signo == SIGKILL ? 4u : 2u);   // + two undo steps

        session.prompts.Clear();
        session.prompts.messageAnswers.push_back(c.answer);
        ASSERT_TRUE(session.Start());
        ASSERT_EQ(session.prompts.messages.size(), 1u);
        EXPECT_EQ(session.prompts.messages[0].text, wxString::Format(kMsgRecoverSound, user.string()));
        EXPECT_EQ(gui::ReadBytes(user), userBytes);
        if (c.answer == wxYES) {
            EXPECT_TRUE(session.Doc()->IsModified());
            EXPECT_EQ(session.Doc()->GetPathName(), user.string());
            EXPECT_EQ(session.Doc()->GetFormat().wFormatTag, WAVE_FORMAT_MULAW);
            EXPECT_EQ(gui::ReadBytes(session.Doc()->GetWorkPath()), expected);
            // Saved, it is the user's file.
            ASSERT_TRUE(session.Doc()->Save());
            EXPECT_EQ(gui::ReadBytes(user), expected);
            std::ofstream(user, std::ios::binary) << userBytes;
        } else {
            EXPECT_FALSE(session.Doc()->IsModified());
            EXPECT_TRUE(ProgramFiles(dir / "tmp").empty());
        }
        session.Stop();
        EXPECT_TRUE(ProgramFiles(dir / "tmp").empty());
        // Nothing is offered twice.
        session.prompts.Clear();
        ASSERT_TRUE(session.Start());
        EXPECT_TRUE(session.prompts.messages.empty());
        session.Stop();
    }
}

TEST_F(RecoveryTest, ARecordingEndedBySignalIsKeptAndAKilledOneLosesAtMostASecond)
{
    ToneFeed feed;   // fed from here, so that nothing outlives the killed child
    // A G.711 sound of another shape is written as it is captured too.
    const fs::path stereo = gui::WriteToneWave(dir / "stereo.wav", 6.0, WAVE_FORMAT_ALAW, 16000, 2);
    const std::string stereoBytes = gui::ReadBytes(stereo);
    struct Case {
        int signo;
        fs::path file;
        std::string bytes;
    };
    for (const Case& c : {Case{SIGTERM, user, userBytes}, Case{SIGKILL, user, userBytes},
                          Case{SIGKILL, stereo, stereoBytes}}) {
        SCOPED_TRACE(std::string(strsignal(c.signo)) + " " + c.file.filename().string());
        fs::remove(dir / "ready");
        Child child(dir, "record", c.file);
        ASSERT_TRUE(WaitForFile(dir / "ready"));
        std::this_thread::sleep_for(2500ms);
        const int status = child.End(c.signo);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signo) << status;

        session.prompts.Clear();
        session.prompts.messageAnswers.push_back(wxYES);
        ASSERT_TRUE(session.Start());
        ASSERT_EQ(session.prompts.messages.size(), 1u);
        // A stopped recording became the document's sound; a killed one is
        // still the recording.
        EXPECT_EQ(session.prompts.messages[0].text,
                  wxString::Format(c.signo == SIGKILL ? kMsgRecoverRecording : kMsgRecoverSound, c.file.string()));
        EXPECT_TRUE(session.Doc()->IsModified());
        EXPECT_EQ(session.Doc()->GetPathName(), c.file.string());
        // Recorded over the 6 s sound from its start for 2.5 s or more, less
        // than 4.5 s: at least the first 1.4 s hold the fed tone (the left
        // channel, at 8000 Hz), the last second and a half is the sound's own.
        const Wave wave = ReadWave(session.Doc()->GetWorkPath());
        WAVEFORMATEX original{};
        ASSERT_NE(ReadWaveFormat(c.file.string(), &original), 0);
        EXPECT_EQ(wave.format.nChannels, original.nChannels);
        EXPECT_EQ(wave.format.nSamplesPerSec, original.nSamplesPerSec);
        const std::size_t step = original.nChannels * (original.nSamplesPerSec / kRate);
        std::vector<std::int16_t> left;
        for (std::size_t i = 0; i < wave.samples.size(); i += step) left.push_back(wave.samples[i]);
        EXPECT_GE(left.size() * 1000 / kRate, 5990u);
        EXPECT_GT(ShareDominatedBy(left, 100, 1400, kFedToneHz, kOldToneHz), 0.8);
        const int bytesPerMs = static_cast<int>(original.nAvgBytesPerSec / 1000);
        EXPECT_EQ(Stretch(wave.bytes, 4500, 6000, bytesPerMs), Stretch(ReadWave(c.file).bytes, 4500, 6000, bytesPerMs));
        EXPECT_EQ(gui::ReadBytes(c.file), c.bytes);
        session.Stop();
        EXPECT_TRUE(ProgramFiles(dir / "tmp").empty());
    }
}

TEST_F(RecoveryTest, ARecordingThatOutgrowsTheTemporaryFolderKeepsWhatWasWritten)
{
    const fs::path small = dir / "small";
    fs::create_directories(small);
    // Room for about three seconds of recording, not for a second copy of it.
    if (!test_support::MountSmallFileSystem(small, 64 * 1024)) GTEST_SKIP() << "cannot mount a small file system here";
    setenv("TMPDIR", small.c_str(), 1);
    ToneFeed feed;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.View()->CanRecord());
    session.prompts.Clear();
    RecordFor(session, 6000);

    ASSERT_EQ(session.prompts.messages.size(), 1u);
    EXPECT_TRUE(session.prompts.messages[0].text.StartsWith(kMsgCannotRecord));
    EXPECT_TRUE(session.prompts.messages[0].text.EndsWith(kMsgRecordingPartKept));
    EXPECT_TRUE(session.Doc()->IsModified());
    const Wave wave = ReadWave(session.Doc()->GetWorkPath());
    EXPECT_GE(wave.LengthMs(), 1000);
    EXPECT_GT(ShareDominatedBy(wave.samples, 100, wave.LengthMs() - 100, kFedToneHz, kOldToneHz), 0.8);
    // The working copy and its record; no partial file of the failed save.
    EXPECT_EQ(ProgramFiles(small).size(), 2u);
    session.Stop();
    EXPECT_TRUE(ProgramFiles(small).empty());
    ::umount2(small.c_str(), MNT_DETACH);
}
