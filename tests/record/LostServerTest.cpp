// The window on a sound server that is killed or told to end (by its process
// id) while the window is active and its meters run: idle, playing and
// recording. The
// window never waits on the lost server, a recording keeps what it captured
// and says so, Play says once that no server can be reached, and on a new
// server the meters, the sliders and Play come back without a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <optional>
#include <ostream>

#include <wx/gauge.h>
#include <wx/slider.h>

#include "document/MainFrame.h"
#include "platform/mci/MciErrors.h"
#include "record/EditMessages.h"
#include "tests/record/EditTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/SoundServer.h"

using namespace edit_test;
using test_support::OwnSoundServer;
using test_support::ScopedServerAddress;
using Clock = std::chrono::steady_clock;

namespace {

// The longest the window may be kept from its events.
constexpr auto kLongestStall = 2000ms;

void Activate(CMainFrame* frame, bool active)
{
    wxActivateEvent event(wxEVT_ACTIVATE, active, frame->GetId());
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

// Longest time between two passes of the window's event loop.
class StallWatch {
public:
    void Pass()
    {
        const auto now = Clock::now();
        if (m_last) m_longest = std::max(m_longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_last));
        m_last = now;
    }
    std::chrono::milliseconds Longest() const { return m_longest; }

private:
    std::optional<Clock::time_point> m_last;
    std::chrono::milliseconds m_longest{0};
};

class LostServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!server.Start()) GTEST_SKIP() << "cannot start a sound server here";
        address.emplace(server.Address());
        gui::RemoveProfile();
    }
    void TearDown() override
    {
        if (session.IsRunning()) session.Stop();
    }

    void Start()
    {
        ASSERT_TRUE(session.Start());
        session.prompts.Clear();
        Activate(session.Frame(), true);
        ASSERT_TRUE(MetersOnServer()) << "the active window meters its lines";
        EXPECT_EQ(OurClients(), "1 1") << "one connection for the engine and the mixer, with id and icon";
    }

    CPelorandView& View() { return *session.View(); }
    CPelorandDoc& Doc() { return *session.Doc(); }

    // Our peak meter streams are on the server (within a bound).
    bool MetersOnServer()
    {
        return session.WaitFor([&] { return server.Shell("pactl list source-outputs | grep -c 'Peak meter'") != "0"; },
                               5s);
    }

    // "<clients named Pelorand> <those of them with the program's id and icon>"
    std::string OurClients()
    {
        return server.Shell(
            "pactl list clients | awk -v RS='Client #' '/application.name = \"Pelorand\"/ { n++ } "
            "/application.name = \"Pelorand\"/ && /application.id = \"pelorand\"/ && "
            "/application.icon_name = \"pelorand\"/ { m++ } END { print n + 0, m + 0 }'");
    }

    // Lets the window run for `duration`; the longest stall in that time.
    std::chrono::milliseconds RunFor(std::chrono::milliseconds duration)
    {
        StallWatch watch;
        const auto end = Clock::now() + duration;
        session.WaitFor([&] {
            watch.Pass();
            return Clock::now() >= end;
        }, duration + 10s);
        return watch.Longest();
    }

    OwnSoundServer server;
    std::optional<ScopedServerAddress> address;
    gui::AppSession& session = gui::AppSession::Get();
};

}  // namespace

namespace {

enum class Activity { Idle, Playing, Recording };
struct Row {
    const char* name;
    Activity activity;
    int signal;   // a crash, or a server told to end
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Each activity and way of losing the server, a test of its own.
const Row kRows[] = {
    {"idle", Activity::Idle, SIGKILL},
    {"playing", Activity::Playing, SIGKILL},
    {"playing, told to end", Activity::Playing, SIGTERM},
    {"recording", Activity::Recording, SIGKILL},
    {"recording, told to end", Activity::Recording, SIGTERM},
};

class LostServerWhileTest : public LostServerTest, public testing::WithParamInterface<Row> {};

}  // namespace

TEST_P(LostServerWhileTest, TheWindowGoesOnAndEverythingComesBack)
{
    const fs::path user = gui::WriteToneWave(gui::MakeFolder("files") / "ten seconds.wav", 10.0);
    const Row& row = GetParam();
    SCOPED_TRACE(row.name);
    Start();
    if (HasFatalFailure()) return;
    if (row.activity != Activity::Recording) {
        Open(session, user);
        Activate(session.Frame(), true);   // binding the new document looked at the window again
    }

    auto stall = 0ms;
    if (row.activity == Activity::Recording) {
        // Into a new document; the server is killed a second into it.
        std::optional<ToneFeed> feed;
        feed.emplace();
        ASSERT_TRUE(feed->Started());
        StallWatch watch;
        bool killed = false;
        std::optional<Clock::time_point> killedAt;
        wxTimer watcher;
        watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (killedAt) watch.Pass();
            if (!killed && AskNumber("status sndtemp position") >= 1000) {
                killed = true;
                feed.reset();
                server.Kill(row.signal);
                killedAt = Clock::now();
                watch.Pass();
            }
        });
        watcher.Start(20);
        session.Command(ID_SOUND_RECORD);   // returns when the recording has ended
        watcher.Stop();
        ASSERT_TRUE(killedAt) << "the recording never reached a second";
        EXPECT_LT(Clock::now() - *killedAt, kLongestStall) << "the recording ended late";
        stall = watch.Longest();

        ASSERT_EQ(session.prompts.messages.size(), 1u);
        EXPECT_EQ(session.prompts.messages[0].text, kMsgRecordingBrokeOff);
        session.prompts.Clear();
        EXPECT_FALSE(Doc().IsRecording());
        EXPECT_TRUE(Doc().IsModified()) << "nothing recorded is lost silently";
        const Wave wave = ReadWave(Doc().GetWorkFile());
        EXPECT_GE(wave.LengthMs(), 1000);
        EXPECT_EQ(static_cast<int>(View().GetLength()), wave.LengthMs());
        EXPECT_GE(ShareDominatedBy(wave.samples, 300, 900, kFedToneHz, kOldToneHz), 0.8);
        ASSERT_EQ(TempFiles().size(), 1u) << "only the working copy";
        EXPECT_EQ(TempFiles()[0], fs::path(Doc().GetWorkFile()));
    } else {
        if (row.activity == Activity::Playing) {
            session.Command(ID_SOUND_PLAY);
            ASSERT_TRUE(session.WaitFor([] { return AskNumber("status snd position") >= 500; }));
        }
        ASSERT_TRUE(MetersOnServer());
        server.Kill(row.signal);
    }
    stall = std::max(stall, RunFor(1500ms));
    EXPECT_LT(stall, kLongestStall) << "the window waited on the lost server";

    // Playback ended as at a stop: Play is offered, and says once that no
    // server answers.
    EXPECT_NE(Ask("status snd mode"), kMciModePlaying);
    EXPECT_TRUE(session.IsEnabled(ID_SOUND_PLAY));
    EXPECT_FALSE(session.IsEnabled(ID_SOUND_PAUSE));
    session.Command(ID_SOUND_PLAY);
    RunFor(300ms);
    ASSERT_EQ(session.prompts.messages.size(), 1u);
    EXPECT_EQ(session.prompts.messages[0].text, wxString::FromUTF8(CPelorandView::GetMciErrorText(MCIERR_NO_SOUND_SERVER)));
    EXPECT_EQ(View().GetOpenDevice(), 0u);
    session.prompts.Clear();

    // A new server: the meters come back and Play is heard at its output.
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(MetersOnServer()) << "the meters came back";
    EXPECT_EQ(OurClients(), "1 1") << "one connection again";
    server.Shell("pactl set-sink-volume pel_out 50000");
    EXPECT_TRUE(session.WaitFor([&] {
        wxSlider* slider = ViewTestAccess::OutVolumeSlider(View());
        // The slider reads in percent of the server's scale (65536).
        return slider->GetValue() == std::lround(100.0 * 50000 / 65536);
    }, 5s)) << "the volume slider shows the new server";
    session.Command(ID_SOUND_PLAY);
    EXPECT_TRUE(session.WaitFor([&] { return ViewTestAccess::OutPeak(View())->GetValue() > 1000; }, 5s))
        << "Play is heard again";
    EXPECT_TRUE(session.prompts.messages.empty());
    session.Command(ID_SOUND_STOP);
    Doc().Modify(false);
    session.Stop();
}

INSTANTIATE_TEST_SUITE_P(KilledIdlePlayingOrRecording, LostServerWhileTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return test_support::CaseName(info.param.name); });
