// The mixer layer and CMixer on the private sound server of the test session
// (tests/env/private-session.sh): inputs pel_mic "Microphone" and pel_line
// "Line In", default output pel_out.
#include "platform/mixer/MixerApi.h"
#include "platform/mixer/Mixer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/SoundServer.h"

namespace {

using namespace std::chrono_literals;
using namespace test_support;

// Runs the mixer layer against a live server and compares what it reports with what pactl says.
// The fixture opens a mixer with a notice receiver, then finds the recording line and its input
// selector; from there the tests reach an input's volume or meter through the line id in its
// selector item. Changes go both ways: written through CMixer and looked up on the server, or made
// with pactl and awaited as notices. The server acts in its own time, so many of its results are
// polled up to a bound, whereas a read through the mixer straight after a write must already
// match.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = 3000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Mixer value <-> server volume (PA_VOLUME_NORM 65536 is 100 %).
long ToServer(DWORD value) { return std::lround(value * 65536.0 / 65535.0); }
// Both directions round to the nearest step and map full scale to full scale: 65535 becomes 65536
// and back. ToServer(50000) is 50001, from 50000.76, so expected values have to go through these
// functions rather than be compared raw.
DWORD ToMixer(long volume) { return static_cast<DWORD>(std::lround(volume * 65535.0 / 65536.0)); }

// Plays a 440 Hz tone of half amplitude into a sink until destroyed.
class Tone {
public:
    explicit Tone(const std::string& sink)
    {
        const char* folder = std::getenv("TMPDIR");
        // The sink is part of the name, so tones for different sinks do not overwrite each other's
        // samples.
        m_path = std::string(folder ? folder : "/tmp") + "/mixer-tone-" + sink + ".raw";
        std::ofstream file(m_path, std::ios::binary);
        // 240000 samples are 30 seconds at 8000 Hz, which is the longest the tone can sound; the
        // waits made while it plays have bounds of 5 and 3 seconds.
        for (int i = 0; i < 8000 * 30; ++i) {
            const auto sample = static_cast<int16_t>(16384 * std::sin(2 * M_PI * 440 * i / 8000.0));
            file.write(reinterpret_cast<const char*>(&sample), sizeof sample);
        }
        // Closed before the player starts, so that the buffered end of the samples is on disk when
        // pacat reads the file.
        file.close();
        m_player.emplace(std::vector<std::string>{"pacat", "--playback", "--device=" + sink, "--format=s16le",
                                                  "--rate=8000", "--channels=1", "--raw", m_path});
    }
    ~Tone()
    {
        // The player goes first, since it may still be reading the file that is removed next.
        m_player.reset();
        std::remove(m_path.c_str());
    }
    bool Started() const { return m_player->Started(); }

private:
    std::string m_path;
    std::optional<ChildProcess> m_player;
};

// Gathers the ids of changed controls for a test to wait on. The mutex guards the list because
// notices may arrive on another thread than the one that waits.
class NoticeCollector : public IMixerChangeReceiver {
public:
    void OnMixerControlChange(HMIXER, DWORD controlId) override
    {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(controlId);
        m_changed.notify_all();
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_ids.clear();
    }
    // Looks through all ids gathered since the last Clear, so a notice that came before this call
    // counts too. A test therefore calls Clear before it causes the change, or an older notice
    // could satisfy the wait.
    bool WaitFor(DWORD controlId, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] {
            return std::find(m_ids.begin(), m_ids.end(), controlId) != m_ids.end();
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DWORD> m_ids;
};

// This process's peak meter streams on the server: "corked" or "running".
std::vector<std::string> OurSourceOutputs()
{
    // The process id keeps the streams of other clients out of the result.
    const std::string ownProcess = "application.process.id = \"" + std::to_string(getpid()) + "\"";
    std::vector<std::string> states;
    const std::string text = Shell("pactl list source-outputs");
    std::size_t at = 0;
    while ((at = text.find("Source Output #", at)) != std::string::npos) {
        // The search starts one character on, or it would find the same header again. A block
        // reaches to the next header, or to the end of the text for the last one.
        const std::size_t next = text.find("Source Output #", at + 1);
        const std::string block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (block.find(ownProcess) != std::string::npos && block.find("media.name = \"Peak meter\"") != std::string::npos)
            states.push_back(block.find("Corked: yes") != std::string::npos ? "corked" : "running");
        // After the last block this is npos, from which find returns npos again and ends the loop.
        at = next;
    }
    return states;
}

class PulseMixerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does.
        if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the private sound server (tests/env/with-env.sh)";
        m_serverState.emplace();
        ASSERT_TRUE(m_mixer.Open(0, &m_notices));
        ASSERT_TRUE(m_mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &m_recording));
        // Needs the line id that the call before it filled in.
        ASSERT_TRUE(m_mixer.FindInputSelector(m_recording.dwLineID, &m_selector));
    }

    void TearDown() override
    {
        // Ends the ServerState while m_mixer is still open. After a skipped SetUp the optional is
        // empty and this does nothing.
        m_serverState.reset();
    }

    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> Items()
    {
        // The list is sized by the selector's own item count, because a request for a different
        // number of items is refused.
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(m_selector.cMultipleItems);
        EXPECT_TRUE(m_mixer.GetListText(m_selector.dwControlID, items.data(), m_selector.cMultipleItems));
        return items;
    }

    // Tests look items up by name instead of assuming an order. An unknown name records a failure
    // and yields 0, so the caller carries on with the first item in a test that has already
    // failed.
    DWORD ItemIndex(const char* name)
    {
        const auto items = Items();
        for (DWORD i = 0; i < items.size(); ++i)
            if (std::string(items[i].szName) == name) return i;
        ADD_FAILURE() << "no item " << name;
        return 0;
    }

    MIXERCONTROLA ControlOfItem(const char* name, DWORD type)
    {
        MIXERCONTROLA control{};
        // The item's dwParam1 is the id of the input's line, which together with the type picks
        // the control. A failure is recorded without ending the test, and the zeroed record is
        // then returned.
        EXPECT_TRUE(m_mixer.GetLineControl(Items()[ItemIndex(name)].dwParam1, type, &control)) << name;
        return control;
    }

    // Declared before m_mixer and so destroyed after it: the receiver outlives the mixer that
    // calls it.
    NoticeCollector m_notices;
    CMixer m_mixer;
    MIXERLINEA m_recording{};
    MIXERCONTROLA m_selector{};
    std::optional<ServerState> m_serverState;
};

TEST_F(PulseMixerTest, BothInputsAreSelectorItemsWithStableIds)
{
    EXPECT_EQ(m_selector.dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
    const auto items = Items();
    ASSERT_EQ(items.size(), 2u);  // no monitors of outputs
    struct Expected {
        const char* name;
        DWORD type;
    };
    const Expected expected[] = {{"Microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
                                 {"Line In", MIXERLINE_COMPONENTTYPE_SRC_LINE}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        MIXERLINEA line;
        ASSERT_TRUE(m_mixer.GetLineInfoByID(items[ItemIndex(e.name)].dwParam1, &line));
        EXPECT_EQ(line.dwComponentType, e.type);
        EXPECT_EQ(line.dwDestination, m_recording.dwDestination);
    }

    MIXERLINEA microphone;
    ASSERT_TRUE(m_mixer.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &microphone, m_recording.dwDestination));
    EXPECT_STREQ(microphone.szName, "Microphone");

    // A new connection (as at the next start) gives the same ids.
    CMixer again;
    // Opened while the fixture's mixer is still open, so the ids of both can be compared side by
    // side.
    ASSERT_TRUE(again.Open(0, nullptr));
    MIXERLINEA recording;
    MIXERCONTROLA selector;
    ASSERT_TRUE(again.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &recording));
    ASSERT_TRUE(again.FindInputSelector(recording.dwLineID, &selector));
    EXPECT_EQ(selector.dwControlID, m_selector.dwControlID);
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> itemsAgain(2);
    ASSERT_TRUE(again.GetListText(selector.dwControlID, itemsAgain.data(), 2));
    // Compared index by index, so the order of the items has to agree as well as their ids.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(itemsAgain[i].dwParam1, items[i].dwParam1);
}

TEST_F(PulseMixerTest, TheSelectedItemIsOurOwnChoiceAndTheDefaultsStay)
{
    const DWORD line = ItemIndex("Line In");
    const DWORD mic = ItemIndex("Microphone");
    std::vector<DWORD> values(2);

    // Without a choice the selector shows the server's default input, live.
    ASSERT_TRUE(m_mixer.GetItemValues(m_selector.dwControlID, values.data(), 2));
    EXPECT_EQ(values[mic], 1u);
    // Drops earlier notices, so that the wait below can only be met by the change of default.
    m_notices.Clear();
    Shell("pactl set-default-source pel_line");
    EXPECT_TRUE(m_notices.WaitFor(m_selector.dwControlID, 1000ms));
    ASSERT_TRUE(m_mixer.GetItemValues(m_selector.dwControlID, values.data(), 2));
    EXPECT_EQ(values[line], 1u);
    Shell("pactl set-default-source pel_mic");
    // Waits until the server reports the old default again, so that the choice below starts from a
    // known state.
    EXPECT_TRUE(WaitFor([&] { return Shell("pactl get-default-source") == "pel_mic"; }));

    // A choice leaves the desktop's default input alone, and an outside
    // change of the default does not move it.
    ASSERT_TRUE(m_mixer.SelectInput(m_selector, line));
    EXPECT_EQ(Shell("pactl get-default-source"), "pel_mic");
    // The default ends on the microphone while the choice is the line input. A selector that
    // followed the default would show the microphone as 1 afterwards.
    Shell("pactl set-default-source pel_line; pactl set-default-source pel_mic");
    EXPECT_TRUE(WaitFor([&] { return Shell("pactl get-default-source") == "pel_mic"; }));
    ASSERT_TRUE(m_mixer.GetItemValues(m_selector.dwControlID, values.data(), 2));
    EXPECT_EQ(values[line], 1u);
    EXPECT_EQ(values[mic], 0u);

    // A MUX takes exactly one input.
    const DWORD both[2] = {1, 1};
    EXPECT_FALSE(m_mixer.SetItemValues(m_selector.dwControlID, both, 2));

    // The choice ends with the mixer it was made on.
    ASSERT_TRUE(m_mixer.Open(0, nullptr));
    ASSERT_TRUE(m_mixer.GetItemValues(m_selector.dwControlID, values.data(), 2));
    // pel_mic is the default by now, so a fresh mixer without a choice shows it instead of the
    // line input chosen before.
    EXPECT_EQ(values[mic], 1u);
}

TEST_F(PulseMixerTest, VolumesGoBothWays)
{
    struct Case {
        const char* what;
        // Takes the fixture as a parameter, so the lambdas in the table capture nothing and the
        // lookup runs inside the loop, under its trace.
        std::function<MIXERCONTROLA(PulseMixerTest&)> control;
        const char* kind;
        const char* device;
    };
    const Case cases[] = {
        {"microphone", [](PulseMixerTest& t) { return t.ControlOfItem("Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME); },
         "source", "pel_mic"},
        {"line input", [](PulseMixerTest& t) { return t.ControlOfItem("Line In", MIXERCONTROL_CONTROLTYPE_VOLUME); },
         "source", "pel_line"},
        {"wave output",
         [](PulseMixerTest& t) {
             MIXERCONTROLA control{};
             EXPECT_TRUE(t.m_mixer.GetSourceLineControl(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                                                        MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                                        MIXERCONTROL_CONTROLTYPE_VOLUME, &control));
             return control;
         },
         "sink", "pel_out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MIXERCONTROLA volume = c.control(*this);
        EXPECT_EQ(volume.Bounds.dwMinimum, 0u);
        EXPECT_EQ(volume.Bounds.dwMaximum, 65535u);

        const std::string setVolume = std::string("pactl set-") + c.kind + "-volume " + c.device;
        // Unequal channels to begin with, so that the single level written next visibly changes
        // both.
        Shell(setVolume + " 10000 40000");
        EXPECT_TRUE(WaitFor([&] { return ServerVolumes(c.kind, c.device) == std::vector<long>{10000, 40000}; }));

        // Through the layer to the server, one level for both channels; reads
        // return the new value at once.
        ASSERT_TRUE(m_mixer.SetControlValue(volume.dwControlID, 20000));
        DWORD value = 0;
        ASSERT_TRUE(m_mixer.GetControlValue(volume.dwControlID, &value));
        EXPECT_EQ(value, 20000u);
        // 20000 becomes 20000.3 on the server's scale and rounds to 20000, expected on both
        // channels.
        const std::vector<long> level(2, ToServer(20000));
        EXPECT_TRUE(WaitFor([&] { return ServerVolumes(c.kind, c.device) == level; }))
            << ServerVolume(c.kind, c.device);

        // From outside: a notice, then the new value (the louder channel).
        m_notices.Clear();
        Shell(setVolume + " 30000 10000");
        // (at once after our own write, too: an outside value is no echo)
        EXPECT_TRUE(m_notices.WaitFor(volume.dwControlID, 200ms));
        ASSERT_TRUE(m_mixer.GetControlValue(volume.dwControlID, &value));
        // 30000 scales to 29999.54 and rounds back to 30000; the quieter channel's 10000 must not
        // show.
        EXPECT_EQ(value, ToMixer(30000));
    }
}

TEST_F(PulseMixerTest, DraggedVolumeEndsAtTheLastValue)
{
    const MIXERCONTROLA volume = ControlOfItem("Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME);
    // 81 writes without a pause, from 10000 to 50000 in steps of 500, as a dragged slider would
    // send them. Each is read back before the next.
    for (DWORD value = 10000; value <= 50000; value += 500) {
        ASSERT_TRUE(m_mixer.SetControlValue(volume.dwControlID, value));
        DWORD read = 0;
        ASSERT_TRUE(m_mixer.GetControlValue(volume.dwControlID, &read));
        ASSERT_EQ(read, value);  // never an older value coming back
    }
    EXPECT_TRUE(WaitFor([&] { return ServerVolume("source", "pel_mic") == ToServer(50000); }));

    // A write still throttled when the mixer closes arrives all the same.
    ASSERT_TRUE(m_mixer.SetControlValue(volume.dwControlID, 12000));
    ASSERT_TRUE(m_mixer.SetControlValue(volume.dwControlID, 13000));
    ASSERT_TRUE(m_mixer.Open(0, nullptr));
    // Read once without polling: the last write has to be on the server by the time Open returns.
    EXPECT_EQ(ServerVolume("source", "pel_mic"), ToServer(13000));
}

TEST_F(PulseMixerTest, PeakMetersReadTheLevelWhileMetering)
{
    struct Case {
        const char* what;
        // The sink the tone is played into. The microphone case uses pel_mic_feed, because
        // playback needs a sink and cannot go to the input itself.
        const char* sink;
        std::function<MIXERCONTROLA(PulseMixerTest&)> meter;
    };
    const Case cases[] = {
        {"microphone", "pel_mic_feed",
         [](PulseMixerTest& t) { return t.ControlOfItem("Microphone", MIXERCONTROL_CONTROLTYPE_PEAKMETER); }},
        {"wave output", "pel_out",
         [](PulseMixerTest& t) {
             MIXERCONTROLA control{};
             EXPECT_TRUE(t.m_mixer.GetSourceLineControl(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                                                        MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                                        MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control));
             return control;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MIXERCONTROLA meter = c.meter(*this);
        EXPECT_EQ(meter.Bounds.lMaximum, 32767);
        Tone tone(c.sink);
        ASSERT_TRUE(tone.Started());

        // Starts at 1, so that the 0 expected below must have been written by the call.
        DWORD value = 1;
        ASSERT_TRUE(m_mixer.GetControlValue(meter.dwControlID, &value));
        EXPECT_EQ(value, 0u);  // not metering: nothing is opened or running
        const auto outputs = OurSourceOutputs();
        EXPECT_EQ(std::count(outputs.begin(), outputs.end(), "running"), 0);

        ASSERT_TRUE(m_mixer.SetMetering(TRUE));
        EXPECT_TRUE(WaitFor([&] {
            // The tone peaks at 16384, so 8000 is a little under half of it: clear of silence,
            // with room for a lower reading. The cast is there because meter values are signed.
            return m_mixer.GetControlValue(meter.dwControlID, &value) && static_cast<LONG>(value) > 8000;
        }, 5000ms)) << static_cast<LONG>(value);

        ASSERT_TRUE(m_mixer.SetMetering(FALSE));
        EXPECT_TRUE(WaitFor([] {
            const auto outputs = OurSourceOutputs();
            // Also true for an empty list, so streams that are already gone pass as well as corked
            // ones.
            return std::all_of(outputs.begin(), outputs.end(), [](const std::string& s) { return s == "corked"; });
        }));
        ASSERT_TRUE(m_mixer.GetControlValue(meter.dwControlID, &value));
        EXPECT_EQ(value, 0u);
    }

    // Closing the mixer leaves no input open.
    ASSERT_TRUE(m_mixer.SetMetering(TRUE));
    const MIXERCONTROLA meter = ControlOfItem("Line In", MIXERCONTROL_CONTROLTYPE_PEAKMETER);
    DWORD value = 0;
    // The result is not checked; the wait on the next line looks for the stream itself.
    m_mixer.GetControlValue(meter.dwControlID, &value);
    EXPECT_TRUE(WaitFor([] { return !OurSourceOutputs().empty(); }));
    ASSERT_TRUE(m_mixer.Open(0, nullptr));
    // The connection stays for the rest of the program, so the server drops
    // the streams in its own time (PipeWire's a little later).
    EXPECT_TRUE(WaitFor([] { return OurSourceOutputs().empty(); }));
}

// A plain TEST without the fixture, so it runs even where no server is available.
TEST(PulseMixerOpen, FailsWithoutAServer)
{
    const char* server = std::getenv("PULSE_SERVER");
    // Copied, because the setenv below may invalidate the pointer getenv returned. After that,
    // server serves only to tell whether the variable was set.
    const std::string saved = server ? server : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 0, nullptr, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(mixer, nullptr);
    CMixer cmixer;
    EXPECT_FALSE(cmixer.Open(0, nullptr));
    // Later tests in this process read the same variable. One that was unset is removed again
    // rather than left empty, since the fixture's skip tests only for its presence.
    if (server) setenv("PULSE_SERVER", saved.c_str(), 1);
    else unsetenv("PULSE_SERVER");
}

}  // namespace
