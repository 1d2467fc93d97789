// The engine's logic on the virtual clock: command sequences with the
// replies, codes and notices expected at each step.

#include <gtest/gtest.h>

#include <thread>

#include "MciTestSupport.h"
#include "tests/doubles/VirtualAudio.h"
#include "platform/mci/MciEngine.h"
#include "platform/mci/MciErrors.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned OK = MCI_NOTIFY_SUCCESSFUL;
// In the scripts a notice is aborted when stop, seek, delete or close ends the command it belongs
// to, or when a play cuts off a recording or the reverse.
constexpr unsigned ABORTED = MCI_NOTIFY_ABORTED;
// A waiting notice is superseded when a new command of the same kind asks for its own: play after
// play, record after record, or a resume with notify.
constexpr unsigned SUPERSEDED = MCI_NOTIFY_SUPERSEDED;
constexpr unsigned FAILURE = MCI_NOTIFY_FAILURE;

// One step of a script; `kind` decides which of the other fields count. Command uses text, code
// and reply, Advance uses ms, Notices uses notices, and DropServer uses none of them. The
// functions below build the steps, so a script reads as a list of commands and expectations.
struct Step {
    enum Kind { Command, Advance, Notices, DropServer } kind = Command;
    std::string text;
    unsigned long code = 0;
    std::optional<std::string> reply;  // checked when set
    int ms = 0;
    std::vector<unsigned> notices;
};

// Expects code 0 and leaves the reply unset, so whatever the engine answers is accepted.
// Is(command, "") is stricter: it demands an empty reply.
Step Ok(std::string command)
{
    Step s;
    s.text = std::move(command);
    return s;
}
Step Is(std::string command, std::string reply)
{
    Step s = Ok(std::move(command));
    s.reply = std::move(reply);
    return s;
}
// Built on Is with an empty reply, so a refused command must give the exact code and also leave no
// text behind.
Step Fails(std::string command, unsigned long code)
{
    Step s = Is(std::move(command), "");
    s.code = code;
    return s;
}
Step Advance(int ms)
{
    Step s;
    s.kind = Step::Advance;
    s.ms = ms;
    return s;
}
// The flags are compared as a whole list, so number and order both count; an empty list says that
// no notice came.
Step Notified(std::vector<unsigned> flags)
{
    Step s;
    s.kind = Step::Notices;
    s.notices = std::move(flags);
    return s;
}
// No step brings the server back, so the rest of the script runs without one.
Step DropServer()
{
    Step s;
    s.kind = Step::DropServer;
    return s;
}

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Script. It makes a failing parameter show its name instead of the object's bytes.
void PrintTo(const Script& s, std::ostream* os)
{
    *os << s.name;
}

// 1000 ms of PCM (8000 frames) in "{snd}", opened by most scripts as snd.
const Step OPEN_SND = Is("open {snd} type waveaudio alias snd", "1");
// The sound lasts 1000 ms, so undisturbed advances that add up to 1000, such as 400 and 600, bring
// it to its end and its one notice.
const Step PLAY_FROM_0 = Ok("play snd from 0 notify");

// Gives each test its own engine on a virtual audio device, installed as the process engine so
// that the string commands and the frame readers of the tests reach it. Time in the sound moves by
// Advance steps, so positions can be checked to the millisecond.
class VirtualEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_audio = std::make_shared<audio::VirtualAudio>();
        // The engine that was installed before is kept, to be put back in TearDown.
        m_previous = MciSetProcessEngine(std::make_shared<MciEngine>(m_audio));
        // The space in the name makes each script that opens {snd} depend on the quoting of the
        // path.
        m_snd = m_dir / "sound one.wav";
        // 8000 frames at 8000 a second, one channel: 1000 ms, or 8 frames to a millisecond. The
        // ramp gives the tests known samples to compare with.
        WriteWave(m_snd, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Ramp(8000)));
        // A wave file with a format but no frames, for the script about a sound of length 0.
        WriteWave(m_dir / "empty.wav", WAVE_FORMAT_PCM, 8000, 1, {});
        m_names = {{"{snd}", MciQuotePath(m_snd)}, {"{empty}", MciQuotePath(m_dir / "empty.wav")}};
    }
    void TearDown() override
    {
        // This has to come before the previous engine is put back, or the command would go to that
        // engine and leave this test's devices open. It is also fine with nothing open, as after a
        // script that closed its devices.
        MciSendString("close all", nullptr, nullptr);
        MciSetProcessEngine(m_previous);
    }

    // Replaces each placeholder wherever it occurs in the command; the scripts are constants and
    // cannot know the scratch folder's path. The search starts from the beginning again after each
    // replacement, so a value must not contain its own key, or the loop would not end.
    std::string Expand(std::string text) const
    {
        for (const auto& [key, value] : m_names) {
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
                text.replace(at, key.size(), value);
        }
        return text;
    }

    // Carries out the steps in order and checks each one as it goes. The checks are EXPECTs, so a
    // failed step does not stop the later ones, and one early mistake can show up as several
    // failures. A test may call this repeatedly; the devices and the log carry over from call to
    // call, while the step numbers start at 1 again.
    void Run(const std::vector<Step>& steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            // Adds the step's number and command to a failure's message. Steps other than commands
            // have no text, so only the number tells them apart.
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + s.text);
            switch (s.kind) {
            case Step::Command: {
                unsigned long code = 0;
                const std::string reply = Send(Expand(s.text), code, &m_log);
                EXPECT_EQ(code, s.code);
                // An unset reply is not checked at all; an empty one is compared like any other.
                if (s.reply) {
                    EXPECT_EQ(reply, *s.reply);
                }
                break;
            }
            case Step::Advance: m_audio->Advance(std::chrono::milliseconds(s.ms)); break;
            // Take hands over the notices since the last such step, which is why a script can ask
            // for {OK} and later for {} to show that nothing came twice. Notices that no later
            // step takes are not checked.
            case Step::Notices: EXPECT_EQ(m_log.Take(), s.notices); break;
            case Step::DropServer: m_audio->DropServer(); break;
            }
        }
    }

    ScratchFolder m_dir;
    std::string m_snd;
    std::vector<std::pair<std::string, std::string>> m_names;
    std::shared_ptr<audio::VirtualAudio> m_audio;
    std::shared_ptr<MciEngine> m_previous;
    NoticeLog m_log;
};

// Each script becomes a test of its own with a fresh fixture, so no device or notice is left over
// from another script.
class EngineScript : public VirtualEngine, public ::testing::WithParamInterface<Script> {};

TEST_P(EngineScript, Runs)
{
    Run(GetParam().steps);
}

// Positions and lengths are in milliseconds. Where the moment of the end matters, a script stops 1
// ms short of it: a play from 500 has 500 ms to go, so 499 brings no notice and 1 more brings the
// successful one. Recording over the sound lengthens it only past its end: from 900 to 1200 makes
// 1000 into 1200. Inserting adds all that was recorded: 200 ms make 1200, and 100 more, with
// neither word given, make 1300. OPEN_SND and PLAY_FROM_0 must stay defined above this table,
// which copies them as it is initialised.
const Script SCRIPTS[] = {
    {"OpenReportsTheDeviceStopped",
     {OPEN_SND, Is("set snd time format milliseconds", ""), Is("status snd mode", "stopped"),
      Is("status snd position", "0"), Is("status snd length", "1000"),
      Is("status snd ready", "true"), Is("open waveaudio alias probe", "2"),
      Is("status probe length", "0"), Is("capability probe can play", "true"),
      Is("capability waveaudio can record", "true"), Is("capability waveaudio can save", "true"),
      Ok("close probe"), Fails("status probe mode", MCIERR_NOT_OPEN)}},
    {"PlaysToTheEndAndNotifiesOnce",
     {OPEN_SND, PLAY_FROM_0, Is("status snd mode", "playing"), Advance(400),
      Is("status snd position", "400"), Notified({}), Advance(600), Notified({OK}),
      Is("status snd mode", "stopped"), Is("status snd position", "1000"), Advance(1000),
      Notified({})}},
    {"PauseKeepsThePlaceAndResumeContinues",
     {OPEN_SND, PLAY_FROM_0, Advance(300), Ok("pause snd"), Is("status snd mode", "paused"),
      Advance(500), Is("status snd position", "300"), Notified({}), Ok("resume snd"),
      Is("status snd mode", "playing"), Advance(200), Is("status snd position", "500"),
      Advance(500), Notified({OK}), Is("status snd position", "1000")}},
    {"SeekStopsPlayAndNotifiesOnce",
     {OPEN_SND, PLAY_FROM_0, Advance(200), Ok("seek snd to 700"), Notified({ABORTED}),
      Is("status snd mode", "stopped"), Is("status snd position", "700"), Advance(1000),
      Notified({}), Ok("seek snd to end"), Is("status snd position", "1000"),
      Ok("seek snd to start"), Is("status snd position", "0")}},
    {"StopKeepsThePositionAndAborts",
     {OPEN_SND, PLAY_FROM_0, Advance(400), Ok("stop snd"), Notified({ABORTED}),
      Is("status snd mode", "stopped"), Is("status snd position", "400"), Ok("stop snd"),
      Notified({})}},
    {"CloseAbortsAndForgetsTheAlias",
     {OPEN_SND, PLAY_FROM_0, Advance(100), Ok("close snd"), Notified({ABORTED}),
      Fails("status snd mode", MCIERR_NOT_OPEN), Fails("close snd", MCIERR_NOT_OPEN),
      Advance(2000), Notified({})}},
    {"AnotherPlaySupersedes",
     {OPEN_SND, PLAY_FROM_0, Advance(100), Ok("play snd from 500 notify"), Notified({SUPERSEDED}),
      Advance(499), Notified({}), Advance(1), Notified({OK})}},
    {"PlayAtTheEndEndsAtOnce",
     {OPEN_SND, Ok("play snd from 1000 notify"), Notified({OK}), Is("status snd mode", "stopped"),
      Is("status snd position", "1000")}},
    {"PlayToAPositionEndsThere",
     {OPEN_SND, Ok("play snd from 200 to 600 notify"), Advance(399), Notified({}), Advance(1),
      Notified({OK}), Is("status snd position", "600")}},
    {"PlayWithoutFromStartsAtThePosition",
     {OPEN_SND, Ok("seek snd to 900"), Ok("play snd notify"), Advance(100), Notified({OK})}},
    {"PauseSeekPlayStartsAtTheSeek",
     {OPEN_SND, PLAY_FROM_0, Advance(300), Ok("pause snd"), Ok("seek snd to 100"),
      Notified({ABORTED}), Is("status snd mode", "stopped"), Ok("play snd notify"),
      Advance(899), Notified({}), Advance(1), Notified({OK})}},
    {"ResumeWithNotifyTakesOverTheNotice",
     {OPEN_SND, PLAY_FROM_0, Ok("pause snd"), Ok("resume snd notify"), Notified({SUPERSEDED}),
      Advance(1000), Notified({OK})}},
    {"CommandsOtherThanPlayNotifyAtOnce",
     {OPEN_SND, Ok("seek snd to 10 notify"), Notified({OK}), Ok("status snd mode notify"),
      Notified({OK}), Fails("seek snd to 5000 notify", MCIERR_OUT_OF_RANGE), Notified({})}},
    {"CloseAllClosesEveryDevice",
     {OPEN_SND, Ok("open {snd} alias other"), Ok("play snd notify"), Ok("play other notify"),
      Ok("close all"), Notified({ABORTED, ABORTED}), Fails("status snd mode", MCIERR_NOT_OPEN),
      Fails("status other mode", MCIERR_NOT_OPEN), Ok("close all")}},
    {"AliasesAreOneEachAndIgnoreCase",
     {OPEN_SND, Fails("open {snd} type waveaudio alias SND", MCIERR_ALIAS_IN_USE),
      Is("STATUS Snd MODE", "stopped"), Is("open waveaudio alias snd2", "2")}},
    {"PositionsOutsideTheSoundAreRefused",
     {OPEN_SND, Fails("play snd from 1001", MCIERR_OUT_OF_RANGE),
      Fails("play snd from -1", MCIERR_OUT_OF_RANGE), Fails("play snd to 1200", MCIERR_OUT_OF_RANGE),
      Fails("play snd from 600 to 500", MCIERR_OUT_OF_RANGE),
      Fails("seek snd to 1001", MCIERR_OUT_OF_RANGE), Fails("record snd from 1001", MCIERR_OUT_OF_RANGE),
      Fails("record snd from 500 to 400", MCIERR_OUT_OF_RANGE),
      Fails("delete snd from 0 to 1001", MCIERR_OUT_OF_RANGE),
      Fails("delete snd from 700 to 300", MCIERR_OUT_OF_RANGE),
      Fails("play snd from 99999999999999999999", MCIERR_OUT_OF_RANGE),
      Is("status snd length", "1000"), Is("status snd mode", "stopped")}},
    // A sound file still opens, to be measured and saved; it does not play.
    {"NoServerFailsTheDeviceAndAnswersFalse",
     {Ok("open waveaudio alias snd"), DropServer(),
      Fails("open waveaudio alias other", MCIERR_NO_SOUND_SERVER), Ok("open {snd} type waveaudio alias file"),
      Is("status file length", "1000"), Fails("play file from 0", MCIERR_NO_SOUND_SERVER),
      Fails("record file", MCIERR_NO_SOUND_SERVER), Ok("close file"),
      Is("capability waveaudio can play", "false"), Is("capability snd can record", "false"),
      Is("capability waveaudio can save", "true"), Is("play snd", ""),
      Fails("record snd", MCIERR_NO_SOUND_SERVER), Is("status snd mode", "stopped")}},
    {"ServerLostMidPlayFailsOnce",
     {OPEN_SND, PLAY_FROM_0, Advance(250), DropServer(), Notified({FAILURE}),
      Is("status snd mode", "stopped"), Is("status snd position", "250"),
      Fails("play snd from 0", MCIERR_NO_SOUND_SERVER), Notified({}),
      Is("status snd length", "1000")}},
    {"RecordingPausesAndStops",
     {OPEN_SND, Ok("record snd from 200 overwrite notify"), Is("status snd mode", "recording"),
      Advance(100), Is("status snd position", "300"), Ok("pause snd"), Is("status snd mode", "paused"),
      Advance(100), Is("status snd position", "300"), Ok("resume snd"), Advance(100),
      Ok("stop snd"), Notified({ABORTED}), Is("status snd position", "400"),
      Is("status snd length", "1000")}},
    {"RecordingPastTheEndLengthens",
     {OPEN_SND, Ok("record snd from 1000 overwrite"), Advance(500), Is("status snd length", "1500"),
      Ok("stop snd"), Is("status snd length", "1500")}},
    {"RecordingToAPositionEndsThere",
     {OPEN_SND, Ok("record snd from 100 to 350 overwrite notify"), Advance(1000), Notified({OK}),
      Is("status snd mode", "stopped"), Is("status snd position", "350"),
      Is("status snd length", "1000"), Ok("record snd from 900 to 1200 overwrite notify"),
      Advance(1000), Notified({OK}), Is("status snd length", "1200")}},
    {"RecordingInsertsWhenAsked",
     {OPEN_SND, Ok("record snd from 300 insert"), Advance(200), Ok("stop snd"),
      Is("status snd length", "1200"), Ok("record snd from 0"), Advance(100), Ok("stop snd"),
      Is("status snd length", "1300")}},
    {"PlayAndRecordCutEachOtherShort",
     {OPEN_SND, PLAY_FROM_0, Ok("record snd from 0 overwrite notify"), Notified({ABORTED}),
      Ok("record snd from 0 overwrite notify"), Notified({SUPERSEDED}), Ok("play snd from 0 notify"),
      Notified({ABORTED}), Advance(1000), Notified({OK})}},
    {"DeleteStopsAndCuts",
     {OPEN_SND, PLAY_FROM_0, Advance(100), Ok("pause snd"), Ok("delete snd from 0 to 400"),
      Notified({ABORTED}), Is("status snd length", "600"), Is("status snd mode", "stopped"),
      Ok("delete snd from 200"), Is("status snd length", "200"), Ok("delete snd"),
      Is("status snd length", "0"), Ok("play snd notify"), Notified({OK})}},
    {"AnEmptyFileOpensWithNoLength",
     {Ok("open {empty} type waveaudio alias e"), Is("status e length", "0"),
      Ok("play e from 0 notify"), Notified({OK}), Ok("record e overwrite"), Advance(125),
      Ok("stop e"), Is("status e length", "125")}},
};

// The script's name becomes the last part of the test's name, as in
// Mci/EngineScript.Runs/DeleteStopsAndCuts. It must therefore be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mci, EngineScript, ::testing::ValuesIn(SCRIPTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// What a window drawing the sound reads: the device's frames decoded, and
// while recording where the next captured frame goes.
TEST_F(VirtualEngine, ReadFramesShowsTheSoundAsItIsRecorded)
{
    const Samples ramp = Ramp(8000);
    MciSoundFrames frames;
    // The alias is not open yet, so the reader answers with the same code as a string command
    // would.
    EXPECT_EQ(MciReadFrames("snd", 0, 10, frames), static_cast<unsigned long>(MCIERR_NOT_OPEN));
    Run({OPEN_SND});
    // The range is in frames, not milliseconds, and its end is not included: 100 to 104 gives four
    // samples.
    ASSERT_EQ(MciReadFrames("snd", 100, 104, frames), 0u);
    EXPECT_EQ(frames.samples, Samples(ramp.begin() + 100, ramp.begin() + 104));
    // The length of the whole sound, whatever part of it was asked for.
    EXPECT_EQ(frames.totalFrames, 8000u);
    EXPECT_FALSE(frames.recording);
    // An end beyond the sound is cut to it without an error; frames 7998 and 7999 are left.
    ASSERT_EQ(MciReadFrames("snd", 7998, 9000, frames), 0u);
    EXPECT_EQ(frames.samples.size(), 2u) << "only frames that exist";

    // The recording is left running, so that the reads below see it under way.
    Run({Ok("record snd from 900 overwrite"), Advance(200)});
    ASSERT_EQ(MciReadFrames("snd", 7000, 9000, frames), 0u);
    EXPECT_TRUE(frames.recording);
    // 900 ms is frame 7200, and 200 ms of recording add 1600 frames, so the next one goes to 8800.
    // That is past the old 8000 frames, so the sound has grown to 8800 as well, and a read from
    // 7000 to 9000 gets 1800.
    EXPECT_EQ(frames.recordingAt, 7200u + 1600u);
    EXPECT_EQ(frames.totalFrames, 8800u);
    EXPECT_EQ(frames.samples.size(), 1800u);
    // Only frames 7000 to 7199 lie before the recording's start and can be compared with the ramp.
    EXPECT_EQ(Samples(frames.samples.begin(), frames.samples.begin() + 200),
              Samples(ramp.begin() + 7000, ramp.begin() + 7200))
        << "the sound before the recording's start is the old one";
    Run({Ok("stop snd")});
    // An empty range is allowed and still fills in the state, here that the recording has ended.
    ASSERT_EQ(MciReadFrames("snd", 0, 0, frames), 0u);
    EXPECT_FALSE(frames.recording);
}

// What a recording's own file is written from: the frames as the device
// stores them, and where the last recording ended, still known once it was
// stopped and sought away from.
TEST_F(VirtualEngine, StoredFramesAreTheSoundsBytesAndTheRecordingsEndOutlastsIt)
{
    const Samples ramp = Ramp(8000);
    const std::vector<std::uint8_t> bytes = PcmBytes(ramp);
    MciSoundFrames frames;
    EXPECT_EQ(MciReadStoredFrames("snd", 0, 10, frames), static_cast<unsigned long>(MCIERR_NOT_OPEN));
    Run({OPEN_SND});
    ASSERT_EQ(MciReadStoredFrames("snd", 100, 104, frames), 0u);
    // Two bytes a frame (16 bits, one channel), so frames 100 to 104 are bytes 200 to 208 of the
    // sound's data.
    EXPECT_EQ(frames.stored, std::vector<std::uint8_t>(bytes.begin() + 200, bytes.begin() + 208));
    // This reader fills `stored` and leaves the decoded samples empty.
    EXPECT_TRUE(frames.samples.empty());
    // Zero as long as nothing has been recorded on the device.
    EXPECT_EQ(frames.recordedTo, 0u);

    // The seek moves the position to 0, so the recording's end checked below cannot come from the
    // current position.
    Run({Ok("record snd from 900 overwrite"), Advance(200), Ok("stop snd"), Ok("seek snd to 0")});
    // Two frames on either side of the recording's start at 7200: 8 bytes, the first four from the
    // old sound at byte 7198 * 2 = 14396, the last four recorded.
    ASSERT_EQ(MciReadStoredFrames("snd", 7198, 7202, frames), 0u);
    EXPECT_FALSE(frames.recording);
    EXPECT_EQ(frames.recordedTo, 7200u + 1600u);
    EXPECT_EQ(frames.totalFrames, 8800u);
    ASSERT_EQ(frames.stored.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(frames.stored.begin(), frames.stored.begin() + 4),
              std::vector<std::uint8_t>(bytes.begin() + 14396, bytes.begin() + 14400))
        << "the sound before the recording's start is the old one";
    const std::vector<std::uint8_t> recorded(frames.stored.begin() + 4, frames.stored.end());
    // The test has no expected values for the recorded frames, so it checks the two readers
    // against each other: frames 7200 and 7201, decoded and turned into PCM bytes again, must
    // equal the bytes as stored.
    ASSERT_EQ(MciReadFrames("snd", 7200, 7202, frames), 0u);
    EXPECT_EQ(PcmBytes(frames.samples), recorded) << "the recorded frames as they are stored";
}
