// The engine against a real PulseAudio server: the private one of
// tests/env (PULSE_SERVER), and servers of its own that it starts and kills.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <thread>

#include "MciTestSupport.h"
#include "platform/audio/PulseBackend.h"
#include "platform/mci/MciEngine.h"
#include "platform/mci/MciErrors.h"
#include "platform/mixer/Mixer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SoundServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::ChildProcess;
using test_support::OwnSoundServer;
using test_support::ScopedServerAddress;

// These tests play and record through a running PulseAudio server, in real time, so they poll with
// generous limits and allow for some spread where the virtual clock would give exact values. One
// group uses the session's server and its devices, and is skipped when there is none. The others
// point an engine at an address where no server is, or start a server of their own to kill and
// restart it. Generated tones make the result measurable: by level, by frequency or by how long
// sound was heard.
constexpr double PI = 3.14159265358979323846;

// The sine starts at phase zero and has rate * ms / 1000 samples, so 1000 ms at 8000 Hz give 8000.
// The amplitude must stay within the 16-bit range, as the cast does not limit it.
Samples Tone(double hz, int ms, int rate = 8000, double amplitude = 12000)
{
    Samples s(static_cast<std::size_t>(rate) * ms / 1000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * PI * hz * i / rate));
    return s;
}

// Power of one frequency in a stretch of samples (Goertzel).
double PowerAt(const Samples& s, std::size_t from, std::size_t count, double hz, int rate = 8000)
{
    // The filter needs this one coefficient for the frequency it looks for. The loop carries the
    // last two states, and the result is the power without regard to phase. It grows with the
    // number of samples, so compare stretches of the same length.
    const double k = 2 * std::cos(2 * PI * hz / rate);
    double a = 0, b = 0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

// Polls `done` until it holds, at most `bound`.
template <typename F>
bool PollUntil(F done, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    // The condition is checked before the time, so it runs at least once and a late success still
    // counts. The wait can go over the bound by one check and one sleep.
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The session's server; these tests need it and its devices.
class SessionServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "no private sound server (tests/env)";
        m_engine = std::make_shared<MciEngine>(std::make_shared<audio::PulseBackend>());
        m_previous = MciSetProcessEngine(m_engine);
        m_sound = m_dir / "tone.wav";
        WriteWave(m_sound, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Tone(440, 1000)));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skip in SetUp. No engine was installed then, and
        // going on would replace the process's engine with an empty pointer.
        if (!m_engine) return;
        MciSendString("close all", nullptr, nullptr);
        MciSetProcessEngine(m_previous);
    }

    std::string Ask(const std::string& command)
    {
        unsigned long code = 0;
        std::string reply = Send(command, code);
        EXPECT_EQ(code, 0u) << command;
        return reply;
    }
    // A failed command gives an empty reply, which reads as 0 here; Ask has already recorded the
    // failure.
    long Position(const std::string& alias) { return std::atol(Ask("status " + alias + " position").c_str()); }
    // Opens the tone as "snd", plays it from the start with notices to the
    // log and waits until its position reaches `ms`.
    void PlayToneUntil(long ms)
    {
        Ask("open " + MciQuotePath(m_sound) + " type waveaudio alias snd");
        unsigned long code = 0;
        Send("play snd from 0 notify", code, &m_log);
        // A fatal check in a helper returns from the helper alone, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(code, 0u);
        ASSERT_TRUE(PollUntil([&] { return Position("snd") >= ms; }, 10s));
    }

    ScratchFolder m_dir;
    std::string m_sound;
    std::shared_ptr<MciEngine> m_engine, m_previous;
    // The engine is handed the address of this log, so it has to outlive the playback; TearDown
    // closes the devices before the members are destroyed.
    NoticeLog m_log;
};

TEST_F(SessionServer, PlaysASecondNotifiesOnceAndEndsAtTheLength)
{
    EXPECT_EQ(Ask("open waveaudio alias snd"), "1");
    EXPECT_EQ(Ask("capability snd can play"), "true");
    EXPECT_EQ(Ask("capability waveaudio can record"), "true");
    // Frees the alias, which the file is opened under next.
    Ask("close snd");
    Ask("open " + MciQuotePath(m_sound) + " type waveaudio alias snd");
    EXPECT_EQ(Ask("status snd length"), "1000");
    unsigned long code = 0;
    Send("play snd from 0 notify", code, &m_log);
    ASSERT_EQ(code, 0u);

    std::vector<long> seen;
    ASSERT_TRUE(PollUntil(
        [&] {
            seen.push_back(Position("snd"));
            return !m_log.All().empty();
        },
        10s));
    // The position may stand still between two polls but must not go back. The next check wants at
    // least one value inside the sound, so a jump from 0 straight to 1000 would fail.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](long p) { return p > 0 && p < 1000; }));
    EXPECT_EQ(Ask("status snd mode"), "stopped");
    EXPECT_EQ(Position("snd"), 1000);
    // Waits a little longer for a second notice, since one that came late would be missed by
    // looking at the log at once.
    EXPECT_FALSE(m_log.WaitFor(2, 300ms));
    EXPECT_EQ(m_log.Take(), std::vector<unsigned>{MCI_NOTIFY_SUCCESSFUL});
}

TEST_F(SessionServer, PauseHoldsThePlaceAndResumePlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(PlayToneUntil(200));
    Ask("pause snd");
    EXPECT_EQ(Ask("status snd mode"), "paused");
    const long held = Position("snd");
    EXPECT_LT(held, 1000);
    EXPECT_FALSE(m_log.WaitFor(1, 400ms));  // nothing ends while paused
    // The position must be exactly the same after 400 ms of pause, so it may not drift with the
    // clock.
    EXPECT_EQ(Position("snd"), held);

    Ask("resume snd");
    EXPECT_EQ(Ask("status snd mode"), "playing");
    ASSERT_TRUE(m_log.WaitFor(1, 10s));
    EXPECT_EQ(m_log.Take(), std::vector<unsigned>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(Position("snd"), 1000);
}

// What the output's monitor heard, as 10-ms steps that carry sound.
std::vector<bool> HeardSteps(const std::string& rawPath)
{
    const Samples heard = PcmSamples(ReadBytes(rawPath));
    std::vector<bool> steps;
    // 80 samples at 8000 Hz are 10 ms, and a shorter rest at the end is dropped. A step counts as
    // sound when its RMS is above 1000. The test tone at full volume has a mean square of 72
    // million against the limit of one million, and 10 ms hold more than four of its cycles, so no
    // step falls into a trough.
    for (std::size_t at = 0; at + 80 <= heard.size(); at += 80) {
        double energy = 0;
        for (std::size_t i = at; i < at + 80; ++i) energy += static_cast<double>(heard[i]) * heard[i];
        steps.push_back(energy / 80 > 1000.0 * 1000.0);
    }
    return steps;
}

// The server holds a part of a playing sound; a pause must silence the output
// at once and leave that part for the resume, not play it out or drop it.
TEST_F(SessionServer, PauseSilencesTheOutputAndResumeLosesNothing)
{
    const std::string heard = m_dir / "heard.raw";
    // With exec the shell is replaced by parec, so the later SIGTERM reaches the recorder itself
    // and not a shell around it.
    ChildProcess monitor({"sh", "-c",
                          "exec parec --device=pel_out.monitor --latency-msec=20 --rate=8000 --channels=1 "
                          "--format=s16le >'" + heard + "'"});
    ASSERT_TRUE(monitor.Started());
    std::this_thread::sleep_for(500ms);

    ASSERT_NO_FATAL_FAILURE(PlayToneUntil(400));
    Ask("pause snd");
    const auto pausedAt = Clock::now();
    std::this_thread::sleep_for(1s);
    // The real length of the pause is measured, as the sleep may last longer than asked for.
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pausedAt);
    Ask("resume snd");
    ASSERT_TRUE(m_log.WaitFor(1, 10s));
    // Gives the last of the sound time to reach the monitor before the recorder is stopped and its
    // file read.
    std::this_thread::sleep_for(500ms);
    monitor.Stop(SIGTERM);

    const std::vector<bool> steps = HeardSteps(heard);
    const auto first = std::find(steps.begin(), steps.end(), true);
    // The base of the reverse iterator is one past the last step with sound. Without any sound,
    // first is the end and last the beginning, and the check below fails.
    const auto last = std::find(steps.rbegin(), steps.rend(), true).base();
    ASSERT_LT(first, last) << "the output heard nothing";
    // The longest silence between the first and the last sound: the pause.
    long gap = 0, run = 0, sounding = 0;
    for (auto it = first; it != last; ++it) {
        // Counts the current run of silent steps and starts over at each step with sound. For the
        // steps 1 0 0 0 1 0 1 the gap is 3 and sounding is 3.
        run = *it ? 0 : run + 1;
        gap = std::max(gap, run);
        sounding += *it ? 1 : 0;
    }
    EXPECT_GE(gap * 10, held.count() - 100) << "the output went on after the pause";
    EXPECT_LE(gap * 10, held.count() + 100);
    // The whole second was heard once: nothing dropped at the pause, nothing twice.
    EXPECT_NEAR(sounding * 10, 1000, 100);
}

TEST_F(SessionServer, PlaysShortSoundsAndEveryCodingToTheEnd)
{
    const struct {
        const char* name;
        std::uint16_t tag;
        std::uint32_t rate;
        std::uint16_t channels;
        int ms;
    } cases[] = {
        {"short.wav", WAVE_FORMAT_PCM, 8000, 1, 20},  // less than the server's buffer
        {"alaw.wav", WAVE_FORMAT_ALAW, 16000, 2, 300},
        {"mulaw.wav", WAVE_FORMAT_MULAW, 11025, 1, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir / c.name;
        // PCM takes two bytes a sample and the other codings one: 320 bytes for the short sound,
        // 9600 for the stereo one. The division rounds down, so the 11025 Hz sound has 3307
        // frames, just under 300 ms.
        const std::size_t bytes = c.rate * c.ms / 1000 * c.channels * (c.tag == WAVE_FORMAT_PCM ? 2 : 1);
        WriteWave(path, c.tag, c.rate, c.channels, Bytes(bytes, 0x55));
        Ask("open " + MciQuotePath(path) + " type waveaudio alias snd");
        const std::string length = Ask("status snd length");
        NoticeLog log;
        unsigned long code = 0;
        Send("play snd from 0 notify", code, &log);
        ASSERT_EQ(code, 0u);
        ASSERT_TRUE(log.WaitFor(1, 10s));
        EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_SUCCESSFUL});
        // The end is compared with the length the engine reported, because not every sound here
        // lasts a whole number of milliseconds.
        EXPECT_EQ(Ask("status snd position"), length);
        Ask("close snd");
    }
}

TEST_F(SessionServer, StopCutsPlaybackShort)
{
    ASSERT_NO_FATAL_FAILURE(PlayToneUntil(100));
    Ask("stop snd");
    // The log is read without waiting, so the notice must have been delivered by the time stop
    // returns.
    EXPECT_EQ(m_log.Take(), std::vector<unsigned>{MCI_NOTIFY_ABORTED});
    EXPECT_EQ(Ask("status snd mode"), "stopped");
    EXPECT_FALSE(m_log.WaitFor(2, 300ms));
}

TEST_F(SessionServer, RecordsAToneFromTheMicrophone)
{
    const std::string tone = m_dir / "feed.wav";
    WriteWave(tone, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Tone(1000, 4000)));
    const std::string target = m_dir / "recorded.wav";

    Ask("open waveaudio alias rec");
    Ask("record rec from 0 overwrite");
    EXPECT_EQ(Ask("status rec mode"), "recording");
    // The feed begins after the recording, so the recording may open with silence. That is why the
    // tone is searched for below and not expected at a fixed place.
    ChildProcess feed({"paplay", "--device=pel_mic_feed", tone});
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(PollUntil([&] { return Position("rec") >= 2000; }, 15s));
    Ask("stop rec");
    feed.Stop(SIGTERM);
    EXPECT_EQ(Ask("status rec mode"), "stopped");
    Ask("save rec " + MciQuotePath(target));

    const WaveContent saved = ReadWave(target);
    ASSERT_EQ(saved.tag, WAVE_FORMAT_PCM);
    const Samples s = PcmSamples(saved.data);
    // 2000 ms at 8000 Hz are 16000 samples. The position had reached that before the stop, so the
    // saved sound may not be shorter.
    ASSERT_GE(s.size(), 16000u);
    // The tone stands out in some stretch of 100 ms after the feed began.
    double best = 0;
    // The windows of 800 samples overlap by half, so a tone that starts inside one window fills a
    // later one.
    for (std::size_t at = 0; at + 800 <= s.size(); at += 400) {
        const double tonePower = PowerAt(s, at, 800, 1000);
        // The two frequencies lie 400 Hz to either side. All three make whole cycles in 100 ms,
        // 60, 100 and 140, so a steady tone at 1000 Hz adds almost nothing to its neighbours.
        const double others = PowerAt(s, at, 800, 600) + PowerAt(s, at, 800, 1400);
        // The tone must have more than 100 times the power of both neighbours together, which is
        // 20 dB. Pure silence does not pass, as zero is not less than zero.
        if (others * 100 < tonePower) best = std::max(best, tonePower);
    }
    EXPECT_GT(best, 0.0) << "no stretch is dominated by the 1000 Hz tone";
}

// The microphone is fed in stereo with equal channels; a mono recording of
// it keeps the input's level (PipeWire would sum the channels 3 dB louder
// and clip a loud input).
TEST_F(SessionServer, AMonoRecordingOfAnInputWithEqualChannelsKeepsItsLevel)
{
    const test_support::ServerState restore;
    // 65536 is PulseAudio's full volume, at which the source does not change the level that is
    // measured below.
    test_support::Shell("pactl set-source-volume pel_mic 65536");
    // The peak is about 29490. Made 3 dB louder it would reach some 41700, beyond what 16 bits
    // hold, so summed channels would show both as a higher level and as clipping.
    constexpr double amplitude = 0.9 * 32767;
    const std::string tone = m_dir / "loud.wav";
    WriteWave(tone, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Tone(1000, 6000, 8000, amplitude)));
    const std::string target = m_dir / "recorded.wav";

    ChildProcess feed({"paplay", "--device=pel_mic_feed", tone});
    ASSERT_TRUE(feed.Started());
    // Here the feed runs before the recording starts, so the measured second holds the tone
    // throughout.
    std::this_thread::sleep_for(300ms);
    Ask("open waveaudio alias rec");
    Ask("record rec from 0 overwrite");
    ASSERT_TRUE(PollUntil([&] { return Position("rec") >= 2000; }, 15s));
    Ask("stop rec");
    feed.Stop(SIGTERM);
    Ask("save rec " + MciQuotePath(target));

    const Samples s = PcmSamples(ReadWave(target).data);
    ASSERT_GE(s.size(), 16000u);
    // A second from the middle of it.
    double sum = 0;
    int loudest = 0;
    // Samples 4000 to 11999 run from 0.5 to 1.5 s, clear of the start, and hold 1000 whole cycles
    // of the tone.
    for (std::size_t i = 4000; i < 12000; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
        loudest = std::max(loudest, std::abs(static_cast<int>(s[i])));
    }
    // A sine's RMS is its amplitude divided by the square root of two. An unchanged level gives 0
    // dB, 3 dB louder gives 3, and half the amplitude gives about -6.
    const double levelDb = 20 * std::log10(std::sqrt(sum / 8000) / (amplitude / std::sqrt(2.0)));
    EXPECT_LT(std::abs(levelDb), 1.0) << levelDb << " dB from the input";
    EXPECT_LT(loudest, 32767) << "clipped";
}

TEST(MissingServer, CommandsFailAndCapabilitiesAnswerFalse)
{
    MciEngine engine(std::make_shared<audio::PulseBackend>("unix:/nonexistent/pel/native"));
    struct Case {
        const char* command;
        unsigned long code;
        const char* reply;
    } cases[] = {
        {"open waveaudio alias snd", MCIERR_NO_SOUND_SERVER, ""},
        {"capability waveaudio can play", 0, "false"},
        {"capability waveaudio can record", 0, "false"},
        {"capability waveaudio can save", 0, "true"},
        {"status snd mode", MCIERR_NOT_OPEN, ""},
        {"close all", 0, ""},
    };
    for (const auto& c : cases) {
        // The filler shows that a failed command empties the reply.
        std::string reply = "untouched";
        EXPECT_EQ(engine.Send(c.command, &reply, nullptr), c.code) << c.command;
        EXPECT_EQ(reply, c.reply) << c.command;
    }
}

TEST(MissingServer, TheProcessEngineFindsNoServerInPulseServer)
{
    const char* was = std::getenv("PULSE_SERVER");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = was ? was : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/pel/native", 1);
    // The address is changed first, so that the engine made on the next use meets the new value.
    auto previous = MciSetProcessEngine(nullptr);  // the next use makes a new one
    std::string reply;
    EXPECT_EQ(MciSendString("open waveaudio alias snd", &reply, nullptr), MCIERR_NO_SOUND_SERVER);
    EXPECT_EQ(MciSendString("capability waveaudio can play", &reply, nullptr), 0u);
    EXPECT_EQ(reply, "false");
    MciSetProcessEngine(previous);
    // A variable that was not set must be removed again, not left as an empty one, which other
    // code could tell apart.
    if (was)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

// A server a test starts for itself is gone when the test is done with it,
// even when it does not answer the request to stop (the script gives it
// 2.5 s, then kills it): killed while waiting, the script left it running.
TEST(OwnServer, LeavesNothingRunningEvenWhenTheServerIgnoresTheStop)
{
    int pid = -1;
    {
        // The inner block ends the server's life before the check: its destructor runs at the
        // closing brace, and the process must be gone by then.
        OwnSoundServer server;
        if (!server.Start()) GTEST_SKIP() << "cannot start a sound server here";
        pid = server.Pid();
        // Zero and negative numbers would make kill address whole groups of processes.
        ASSERT_GT(pid, 0);
        // A stopped process does not act on a polite request to end, but SIGKILL still works on
        // it.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    }
    // Signal 0 delivers nothing and just reports whether the process exists.
    const bool running = ::kill(pid, 0) == 0;
    // Cleans up after a failure, so that a stopped server does not stay behind.
    if (running) ::kill(pid, SIGKILL);
    EXPECT_FALSE(running) << "the server outlived the test";
}

TEST(VanishingServer, PlaybackFailsOnceAndTheServerIsFoundAgain)
{
    ScratchFolder dir;
    OwnSoundServer server;
    if (!server.Start()) GTEST_SKIP() << "cannot start a sound server here";
    const std::string sound = dir / "long.wav";
    // Five seconds are long enough for the sound to be still playing when the server is killed.
    WriteWave(sound, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Tone(440, 5000)));
    MciEngine engine(std::make_shared<audio::PulseBackend>(server.Address()));
    NoticeLog log;
    std::string reply;
    ASSERT_EQ(engine.Send("open " + MciQuotePath(sound) + " alias snd", &reply, nullptr), 0u);
    ASSERT_EQ(engine.Send("play snd from 0 notify", &reply, &log), 0u);

    server.Kill();
    ASSERT_TRUE(log.WaitFor(1, 10s));
    EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_FAILURE});
    EXPECT_EQ(engine.Send("status snd mode", &reply, nullptr), 0u);
    EXPECT_EQ(reply, "stopped");
    // With the server gone a new play is refused at once by its return code, and the device stays
    // open for the next attempt.
    EXPECT_EQ(engine.Send("play snd from 0 notify", &reply, &log), MCIERR_NO_SOUND_SERVER);
    EXPECT_EQ(engine.Send("capability snd can play", &reply, nullptr), 0u);
    EXPECT_EQ(reply, "false");

    // The same engine and the same open device are used on the new server; nothing is opened
    // again.
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(engine.Send("capability snd can play", &reply, nullptr), 0u);
    EXPECT_EQ(reply, "true");
    EXPECT_EQ(engine.Send("play snd from 4900 notify", &reply, &log), 0u);
    EXPECT_EQ(engine.Send("close snd", &reply, nullptr), 0u);
    // Exactly one notice shows that the refused play above left none, and that the close cut off
    // the 100 ms that were still to play.
    EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_ABORTED});
}

// How long `call` took.
template <typename F>
std::chrono::milliseconds Took(F call)
{
    // The steady clock is not moved by changes to the system time; the result is cut to whole
    // milliseconds.
    const auto start = Clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The engine and the mixer on the program's one connection, the peak meters
// on, while the server is killed idle, playing and recording: nothing waits
// on the lost server, a recording keeps what it captured, and once a new
// server runs the meters read again and Play plays.
TEST(LostServer, NoCallWaitsAndMetersAndPlayComeBackOnANewServer)
{
    OwnSoundServer server;
    if (!server.Start()) GTEST_SKIP() << "cannot start a sound server here";
    // Set before the engine and the mixer are made, as neither is given an address of its own.
    const ScopedServerAddress address(server.Address());
    ScratchFolder dir;
    const std::string sound = dir / "long.wav";
    WriteWave(sound, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Tone(440, 5000)));
    const std::string open = "open " + MciQuotePath(sound) + " alias snd";

    MciEngine engine(std::make_shared<audio::PulseBackend>());
    CMixer mixer;
    ASSERT_TRUE(mixer.Open(0, nullptr));
    MIXERLINEA recording{}, microphone{};
    MIXERCONTROLA peak{}, volume{};
    // The path goes from the recording destination to the microphone line on it, and from there to
    // that line's controls. The control numbers are kept for the whole test and must still work
    // after the server has been replaced.
    ASSERT_TRUE(mixer.GetDestinationLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &recording));
    ASSERT_TRUE(mixer.GetSourceLine(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, &microphone, recording.dwDestination));
    ASSERT_TRUE(mixer.GetLineControl(microphone.dwLineID, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &peak));
    ASSERT_TRUE(mixer.GetLineControl(microphone.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume));
    ASSERT_TRUE(mixer.SetMetering(TRUE));
    // The count comes back as text. The grep picks the meters by name, so the engine's own
    // recording stream is not counted.
    auto meterStreams = [&] { return server.Shell("pactl list source-outputs | grep -c 'Peak meter'"); };

    // Each round kills the server once and ends with a new one running, which the next round
    // starts from.
    for (const std::string activity : {"idle", "play snd from 0 notify", "record snd from 0 overwrite notify"}) {
        SCOPED_TRACE(activity);
        NoticeLog log;
        std::string reply;
        ASSERT_EQ(engine.Send(open, &reply, nullptr), 0u);
        if (activity != "idle") {
            ASSERT_EQ(engine.Send(activity, &reply, &log), 0u);
        }
        DWORD value = 0;
        // Both are needed: the control can be read, and the server really has a meter stream.
        ASSERT_TRUE(PollUntil([&] { return mixer.GetControlValue(peak.dwControlID, &value) && meterStreams() != "0"; }, 5s));
        // Lets the activity get under way, so the server goes away well inside the five seconds of
        // sound.
        std::this_thread::sleep_for(500ms);

        server.Kill();
        auto slowest = 0ms;
        if (activity != "idle") {
            EXPECT_TRUE(log.WaitFor(1, 2s));
            EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_FAILURE});
        }
        // The rounds are 50 ms apart, so the calls are timed over a stretch after the loss and not
        // just at its first moment. The slowest single call counts, not their sum.
        for (int i = 0; i < 10; ++i) {
            slowest = std::max({slowest, Took([&] { mixer.GetControlValue(peak.dwControlID, &value); }),
                                Took([&] { mixer.SetControlValue(volume.dwControlID, 30000); }),
                                Took([&] { mixer.SetMetering(i % 2 ? TRUE : FALSE); }),
                                Took([&] { engine.Send("status snd position", &reply, nullptr); }),
                                Took([&] { engine.Send("capability snd can play", &reply, nullptr); })});
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_LT(slowest, 2000ms);
        // The loop switched the meters off and on without a look at the result, so they are
        // switched on again before their return is tested.
        mixer.SetMetering(TRUE);
        EXPECT_EQ(engine.Send("status snd mode", &reply, nullptr), 0u);
        EXPECT_EQ(reply, "stopped");
        // Finding the word at position 0 makes this a test for how the command begins.
        if (activity.rfind("record", 0) == 0) {
            // What was captured until the server went away stays in the device.
            EXPECT_EQ(engine.Send("status snd length", &reply, nullptr), 0u);
            EXPECT_GE(std::atol(reply.c_str()), 300) << reply;
        }
        EXPECT_EQ(engine.Send("play snd from 0", &reply, nullptr), MCIERR_NO_SOUND_SERVER);
        // Closing must work without a server, and it frees the alias for the open further down.
        EXPECT_EQ(engine.Send("close snd", &reply, nullptr), 0u);

        ASSERT_TRUE(server.Start());
        // The mixer was not opened again, so it has to find the new server and set up its meter
        // stream by itself.
        EXPECT_TRUE(PollUntil([&] { return mixer.GetControlValue(peak.dwControlID, &value) && meterStreams() != "0"; }, 5s))
            << "the meters came back";
        ASSERT_EQ(engine.Send(open, &reply, nullptr), 0u);
        EXPECT_EQ(engine.Send("play snd from 0 notify", &reply, &log), 0u);
        // The engine outlives this round's log, so the playback that reports to it must end before
        // the round does.
        EXPECT_EQ(engine.Send("close snd", &reply, nullptr), 0u);
        EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_ABORTED});
    }
}

}  // namespace
