// What the engine does to sound and files, on the virtual clock: recording
// over and past the sound in every coding, cutting, saving and opening.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "MciTestSupport.h"
#include "core/G711.h"
#include "tests/doubles/VirtualAudio.h"
#include "platform/mci/MciEngine.h"
#include "platform/mci/MciErrors.h"

namespace {

using namespace std::chrono_literals;

// These tests send command strings to an engine that runs on virtual audio, then compare the files
// it saves and the samples it plays with bytes worked out by hand. Sound moves when a test calls
// Advance, so a span such as 200 ms gives an exact number of frames. The fixture installs its own
// engine for the process and puts the previous one back. The tests that take a coding as parameter
// run once per row of the table, and the rest cover cutting, saving, refused files and waiting.
constexpr std::int16_t kRecorded = 5000;  // what the virtual input delivers

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The signal ignores time and stream, so each captured sample has the same value and a
        // recorded stretch can be predicted as one frame repeated.
        m_audio->SetSignal([](std::uint64_t, std::uint32_t, const audio::StreamSpec&) { return kRecorded; });
        m_previous = MciSetProcessEngine(std::make_shared<MciEngine>(m_audio));
        m_source = m_dir / "source.wav";
        m_target = m_dir / "target.wav";
    }
    void TearDown() override
    {
        // The devices are closed while this test's engine is still installed; after the swap the
        // command would go to the previous engine instead.
        MciSendString("close all", nullptr, nullptr);
        MciSetProcessEngine(m_previous);
    }

    // Sends and expects success.
    std::string Do(const std::string& command, IMciNotifyReceiver* r = nullptr)
    {
        unsigned long code = 0;
        std::string reply = Send(command, code, r);
        // A failure here is recorded without ending the test, so the steps after it still run and
        // the reply is returned even for a failed command.
        EXPECT_EQ(code, 0u) << command;
        return reply;
    }
    unsigned long Code(const std::string& command)
    {
        unsigned long code = 0;
        Send(command, code);
        return code;
    }
    std::string Quoted(const std::string& path) const { return MciQuotePath(path); }
    void OpenSource(const char* alias = "snd")
    {
        Do("open " + Quoted(m_source) + " type waveaudio alias " + alias);
    }

    // The engine gets the same object, so moving the clock or reading the heard samples here acts
    // on the streams the engine opened.
    std::shared_ptr<audio::VirtualAudio> m_audio = std::make_shared<audio::VirtualAudio>();
    std::shared_ptr<MciEngine> m_previous;
    ScratchFolder m_dir;
    std::string m_source, m_target;
};

// Copies the half-open byte range [from, to). The caller must keep from <= to <= size, as nothing
// here checks it; equal bounds give an empty result.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to)
{
    return Bytes(b.begin() + from, b.begin() + to);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One coding: the source's bytes and what a recorded sample becomes.
struct Coding {
    const char* name;
    std::uint16_t tag;
    std::uint32_t rate;
    std::uint16_t channels;
    // One frame of recorded sound as it lies in the file, all channels included. Its size doubles
    // as the block alignment: 2 for mono PCM, 1 for mono A-law, 2 for stereo A-law.
    Bytes recordedFrame;
    std::size_t FrameBytes() const { return recordedFrame.size(); }
};

// GoogleTest finds this function by its name and uses it to show the parameter in messages;
// otherwise it would print the struct's raw bytes.
void PrintTo(const Coding& c, std::ostream* os)
{
    *os << c.name;
}

Bytes Repeat(const Bytes& frame, std::size_t n)
{
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) b.insert(b.end(), frame.begin(), frame.end());
    return b;
}

// The 11025 Hz row is the one where a time need not fall on a whole frame, so it exercises the
// rounding that the other rates hide.
const Coding CODINGS[] = {
    {"Pcm", WAVE_FORMAT_PCM, 8000, 1, PcmBytes({kRecorded})},
    {"ALaw", WAVE_FORMAT_ALAW, 8000, 1, {LinearToALaw(kRecorded)}},
    {"MuLaw", WAVE_FORMAT_MULAW, 8000, 1, {LinearToMuLaw(kRecorded)}},
    {"ALawStereo16k", WAVE_FORMAT_ALAW, 16000, 2, {LinearToALaw(kRecorded), LinearToALaw(kRecorded)}},
    {"MuLaw11k", WAVE_FORMAT_MULAW, 11025, 1, {LinearToMuLaw(kRecorded)}},
};

class EveryCoding : public Files, public ::testing::WithParamInterface<Coding> {};

// Every byte value, so that a coding that does not keep bytes as they were
// (mu-law has two zeros) shows.
Bytes SourceBytes(const Coding& c, std::size_t frames)
{
    Bytes b(frames * c.FrameBytes());
    // 131 is odd, so any 256 bytes in a row take all 256 values. The sequence starts 7, 138, 13,
    // the third being 269 cut to a byte.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return b;
}

TEST_P(EveryCoding, RecordsOverTheMiddleAndPastTheEndKeepingTheRest)
{
    const Coding& c = GetParam();
    const std::size_t frames = c.rate;  // one second
    const Bytes original = SourceBytes(c, frames);
    WriteWave(m_source, c.tag, c.rate, c.channels, original);
    // Turns a time into a byte offset. The division comes before the multiplication by the frame
    // size, so an offset never splits a frame: 300 ms at 11025 Hz is 3307.5, cut to 3307 frames.
    const auto at = [&](int ms) { return static_cast<std::size_t>(ms) * c.rate / 1000 * c.FrameBytes(); };

    // Turns frames back into milliseconds, rounding down again. At 11025 Hz, 1500 ms becomes 16537
    // frames, which read back as 1499, so the expected length cannot simply be written as 1500.
    const auto lengthMs = [&](std::size_t n) { return std::to_string(n * 1000 / c.rate); };
    OpenSource();
    EXPECT_EQ(Do("status snd length"), "1000");
    // The first recording replaces 300 to 500 ms inside the sound. The second starts exactly at
    // its end and makes it 500 ms longer.
    Do("record snd from 300 overwrite");
    m_audio->Advance(200ms);
    Do("stop snd");
    Do("record snd from 1000 overwrite");
    m_audio->Advance(500ms);
    Do("stop snd");
    EXPECT_EQ(Do("status snd length"), lengthMs(at(1500) / c.FrameBytes()));
    Do("save snd " + Quoted(m_target));

    const WaveContent saved = ReadWave(m_target);
    EXPECT_EQ(saved.tag, c.tag);
    EXPECT_EQ(saved.format.nChannels, c.channels);
    EXPECT_EQ(saved.format.nSamplesPerSec, c.rate);
    EXPECT_EQ(saved.format.nBlockAlign, c.FrameBytes());
    const std::size_t recordedFrames = at(200) / c.FrameBytes();
    // The pieces meet without a gap even where times are rounded: at 11025 Hz the first ends at
    // frame 3307, 2205 recorded frames follow, and the original goes on at 5512. The last piece is
    // whatever the sound gained beyond its first second, here 5512 frames.
    const Bytes expected = Join({Slice(original, 0, at(300)), Repeat(c.recordedFrame, recordedFrames),
                                 Slice(original, at(500), original.size()),
                                 Repeat(c.recordedFrame, at(1500) / c.FrameBytes() - frames)});
    EXPECT_EQ(saved.data, expected);
    EXPECT_EQ(ReadWave(m_source).data, original);  // the opened file stays as it was
    for (const auto& spec : m_audio->CaptureSpecs()) {
        EXPECT_EQ(spec.rate, c.rate);
        EXPECT_EQ(spec.channels, c.channels);
    }
}

TEST_P(EveryCoding, PlaysTheDecodedSoundAtItsOwnRate)
{
    const Coding& c = GetParam();
    const Bytes original = SourceBytes(c, c.rate / 2);
    WriteWave(m_source, c.tag, c.rate, c.channels, original);
    OpenSource();
    // Half of 11025 is cut to 5512 frames, so that sound reports 499 ms while the other rates
    // report 500.
    EXPECT_EQ(Do("status snd length"), std::to_string(c.rate / 2 * 1000 / c.rate));
    NoticeLog log;
    Do("play snd from 250 notify", &log);
    // About 250 ms are left to play, so 300 ms carry the clock past the end and the notice must be
    // there already.
    m_audio->Advance(300ms);
    EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_SUCCESSFUL});

    Samples decoded;
    // Half of the bytes matches the start at 250 ms in each coding. At 11025 Hz both come to frame
    // 2756.
    const Bytes rest = Slice(original, original.size() / 2, original.size());
    if (c.tag == WAVE_FORMAT_PCM) decoded = PcmSamples(rest);
    for (auto b : rest) {
        if (c.tag == WAVE_FORMAT_ALAW) decoded.push_back(ALawToLinear(b));
        if (c.tag == WAVE_FORMAT_MULAW) decoded.push_back(MuLawToLinear(b));
    }
    EXPECT_EQ(m_audio->Heard(), decoded);
    ASSERT_EQ(m_audio->PlaybackSpecs().size(), 1u);
    EXPECT_EQ(m_audio->PlaybackSpecs()[0], (audio::StreamSpec{c.rate, c.channels}));
}

// An unedited sound is read from its file as it plays: from the file that
// was opened, even after its name went to another file; a file cut short
// under it plays silence where its bytes are gone.
TEST_P(EveryCoding, PlaysAndSavesTheFileAsOpened)
{
    const Coding& c = GetParam();
    const Bytes original = SourceBytes(c, c.rate / 5);
    WriteWave(m_source, c.tag, c.rate, c.channels, original);
    OpenSource();
    // Replaced under its name, as every save does it.
    WriteWave(m_target, c.tag, c.rate, c.channels, Bytes(c.FrameBytes(), 0));
    // The rename gives the name to a file of one frame. The engine must keep reading the file it
    // opened, which no longer has this name.
    ASSERT_EQ(std::rename(m_target.c_str(), m_source.c_str()), 0);
    // The rename also took the target away, so this save makes a new file, and its content can
    // come from nowhere but the opened sound.
    Do("save snd " + Quoted(m_target));
    EXPECT_EQ(ReadWave(m_target).data, original);
    NoticeLog log;
    Do("play snd from 0 notify", &log);
    m_audio->Advance(300ms);
    EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_SUCCESSFUL});
    const auto decode = [&](const Bytes& bytes) {
        if (c.tag == WAVE_FORMAT_PCM) return PcmSamples(bytes);
        Samples out;
        for (auto b : bytes) out.push_back(c.tag == WAVE_FORMAT_ALAW ? ALawToLinear(b) : MuLawToLinear(b));
        return out;
    };
    EXPECT_EQ(m_audio->Heard(), decode(original));
    Do("close snd");

    // Cut short in place after the opening: what is left, then silence.
    WriteWave(m_target, c.tag, c.rate, c.channels, original);
    Do("open " + Quoted(m_target) + " type waveaudio alias cut");
    // What is left after taking off the sound and its pad byte is the offset where the sound
    // begins. RIFF pads odd chunks, which matters for the 2205 bytes of the 11025 Hz coding.
    const std::size_t header = ReadBytes(m_target).size() - original.size() - original.size() % 2;
    // Half of the sound, cut to whole frames, so that the file does not end in the middle of one:
    // 2205 one-byte frames keep 1102.
    const std::size_t kept = original.size() / 2 / c.FrameBytes() * c.FrameBytes();
    // Unlike the rename above, this changes the very file the engine holds open.
    ASSERT_EQ(::truncate(m_target.c_str(), static_cast<off_t>(header + kept)), 0);
    // The heard samples pile up over the whole test, so the second playback has to be picked out
    // by where it starts.
    const std::size_t before = m_audio->Heard().size();
    Do("play cut from 0 notify", &log);
    m_audio->Advance(300ms);
    EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_SUCCESSFUL});
    const Samples all = m_audio->Heard();
    // Playback keeps its full length in spite of the missing bytes. The test must stop here if it
    // does not, because the iterators below rely on this size.
    ASSERT_EQ(all.size() - before, original.size() / c.FrameBytes() * c.channels);
    const Samples heard(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    const Samples left = decode(Slice(original, 0, kept));
    EXPECT_TRUE(std::equal(left.begin(), left.end(), heard.begin()));
    // The tolerance is needed because A-law has no code for zero; its quietest values decode to 8
    // and -8.
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(left.size()), heard.end(),
                            [](std::int16_t v) { return std::abs(v) <= 8; }));   // silence in every coding
    // Saved as it plays: the length it had, silence where the bytes went.
    const std::string saved = m_dir / "saved.wav";
    Do("save cut " + Quoted(saved));
    const Bytes savedData = ReadWave(saved).data;
    ASSERT_EQ(savedData.size(), original.size());
    EXPECT_EQ(Slice(savedData, 0, kept), Slice(original, 0, kept));
    // Decoded values are compared instead of bytes, since silence can have more than one code, as
    // the two zeros of mu-law show.
    EXPECT_EQ(decode(Slice(savedData, kept, savedData.size())),
              Samples(heard.begin() + static_cast<std::ptrdiff_t>(left.size()), heard.end()));
}

// The coding's name becomes the end of the test's name, so names in the table must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mci, EveryCoding, ::testing::ValuesIn(CODINGS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, DeletesBeforeAndAfterThePosition)
{
    const Bytes original = PcmBytes(Ramp(80000));  // 10 s
    WriteWave(m_source, WAVE_FORMAT_PCM, 8000, 1, original);
    const struct {
        const char* command;
        const char* length;
        // One millisecond is 8 samples or 16 bytes here. Deleting 0 to 4000 keeps bytes 64000 to
        // 160000, which are 96000 bytes or 6000 ms. Without an end the cut runs to the end of the
        // sound, and an empty range removes nothing.
        std::size_t keepFrom, keepTo;  // bytes of the original that stay
    } cases[] = {
        {"delete snd2 from 0 to 4000", "6000", 64000, 160000},
        {"delete snd2 from 4000", "4000", 0, 64000},
        {"delete snd2 from 0 to 0", "10000", 0, 160000},
        {"delete snd2 from 10000", "10000", 0, 160000},
        {"delete snd2 from 0 to 10000", "0", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The file is opened afresh for each case, as a cut changes the opened sound and not the
        // file. The check after the loop confirms that the source survived all of them.
        Do("open " + Quoted(m_source) + " type waveaudio alias snd2");
        Do(c.command);
        EXPECT_EQ(Do("status snd2 length"), c.length);
        Do("save snd2 " + Quoted(m_target));
        Do("close snd2");
        EXPECT_EQ(ReadWave(m_target).data, Slice(original, c.keepFrom, c.keepTo));
        // A saved file is 58 bytes longer than its sound, and that holds for an empty sound too:
        // deleting everything still leaves a file of 58 bytes.
        EXPECT_EQ(ReadBytes(m_target).size(), 58 + c.keepTo - c.keepFrom);
    }
    EXPECT_EQ(ReadWave(m_source).data, original);
}

TEST_F(Files, RecordsIntoADeviceWithoutAFileAsStandardPcm)
{
    Do("open waveaudio alias rec");
    Do("record rec overwrite");
    m_audio->Advance(250ms);
    Do("stop rec");
    Do("save rec " + Quoted(m_target));
    const WaveContent saved = ReadWave(m_target);
    EXPECT_EQ(saved.tag, WAVE_FORMAT_PCM);
    // 250 ms come to 2000 samples, which fixes the format of a device without a file at 8000 Hz,
    // mono, 16 bits.
    EXPECT_EQ(saved.data, Repeat(PcmBytes({kRecorded}), 2000));
    // The save to a named target did not give the device a file of its own, so a save without a
    // name is still refused.
    EXPECT_EQ(Code("save rec"), MCIERR_NO_FILE_NAME);
}

TEST_F(Files, SavesAtomicallyAndOnlyWhereAsked)
{
    // 800 one-byte frames are 100 ms; the cut at 50 leaves the 400 bytes expected below.
    WriteWave(m_source, WAVE_FORMAT_MULAW, 8000, 1, Bytes(800, 0x7f));
    OpenSource();
    Do("delete snd from 50");

    // Onto an existing file: replaced whole, its permissions kept, no
    // temporary file left beside it.
    WriteBytes(m_target, Bytes(100000, 1));
    ::chmod(m_target.c_str(), 0640);
    Do("save snd " + Quoted(m_target));
    EXPECT_EQ(ReadWave(m_target).data, Bytes(400, 0x7f));
    struct stat st;
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(m_dir.list(), (std::vector<std::string>{"source.wav", "target.wav"}));

    // Where it cannot write: an error, and nothing is made.
    EXPECT_EQ(Code("save snd " + Quoted(m_dir / "missing/folder.wav")), MCIERR_CANNOT_WRITE);
    EXPECT_EQ(Code("save snd " + Quoted(m_dir.path())), MCIERR_CANNOT_WRITE);
    EXPECT_EQ(Code("save snd \"\""), MCIERR_CANNOT_WRITE);
    EXPECT_EQ(m_dir.list(), (std::vector<std::string>{"source.wav", "target.wav"}));
    // The cut has not reached the source yet, since the saves so far named another path or failed.
    EXPECT_EQ(ReadWave(m_source).data, Bytes(800, 0x7f));

    // Without a name: onto the opened file.
    Do("save snd");
    EXPECT_EQ(ReadWave(m_source).data, Bytes(400, 0x7f));
}

TEST_F(Files, OpeningRefusesWhatItCannotPlay)
{
    WriteBytes(m_dir / "text.wav", Bytes(200, 'a'));
    // Two channels are refused for PCM, although the codings above include an A-law sound in
    // stereo.
    WriteWave(m_dir / "stereo.wav", WAVE_FORMAT_PCM, 8000, 2, Bytes(400));
    WriteWave(m_dir / "rate0.wav", WAVE_FORMAT_ALAW, 0, 1, Bytes(400));
    WriteWave(m_dir / "none.wav", WAVE_FORMAT_MULAW, 8000, 0, Bytes(400));
    WriteWave(m_dir / "many.wav", WAVE_FORMAT_MULAW, 8000, 40, Bytes(400));
    const struct {
        std::string path;
        unsigned long code;
    } cases[] = {
        {m_dir / "missing.wav", MCIERR_FILE_NOT_FOUND},
        {m_dir.path(), MCIERR_FILE_NOT_FOUND},
        {m_dir / "text.wav", MCIERR_UNSUPPORTED_FORMAT},
        {m_dir / "stereo.wav", MCIERR_UNSUPPORTED_FORMAT},
        {m_dir / "rate0.wav", MCIERR_UNSUPPORTED_FORMAT},
        {m_dir / "none.wav", MCIERR_UNSUPPORTED_FORMAT},
        {m_dir / "many.wav", MCIERR_UNSUPPORTED_FORMAT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Code("open " + Quoted(c.path) + " type waveaudio alias snd"), c.code) << c.path;
        // A refused open must not leave the alias behind; if it did, the next case would fail
        // because the alias is in use.
        EXPECT_EQ(Code("status snd mode"), MCIERR_NOT_OPEN) << c.path;
    }
}

TEST_F(Files, NoInputMeansNoRecording)
{
    // Without an input the device still opens and can play. Just the record command fails, and it
    // leaves the device stopped.
    m_audio->SetCaptureAvailable(false);
    Do("open waveaudio alias rec");
    EXPECT_EQ(Do("capability rec can record"), "false");
    EXPECT_EQ(Do("capability rec can play"), "true");
    EXPECT_EQ(Code("record rec overwrite"), MCIERR_CANNOT_RECORD);
    EXPECT_EQ(Do("status rec mode"), "stopped");
}

TEST_F(Files, WaitReturnsWhenPlaybackEnds)
{
    WriteWave(m_source, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Ramp(800)));
    OpenSource();
    NoticeLog log;
    std::atomic<bool> done = false;
    // The wait blocks the test's thread, so another thread has to move the virtual clock or the
    // sound would never end. The flag is atomic because both threads use it.
    std::thread clock([&] {
        while (!done) {
            m_audio->Advance(10ms);
            std::this_thread::sleep_for(1ms);
        }
    });
    Do("play snd from 0 wait notify", &log);
    done = true;
    // The thread must be joined before its object goes away, or the program terminates. Do does
    // not end the test on a failure, so this line is reached even when the play command fails.
    clock.join();
    EXPECT_EQ(Do("status snd mode"), "stopped");
    // 800 samples at 8000 Hz end at 100 ms, and the position stays there after the playback.
    EXPECT_EQ(Do("status snd position"), "100");
    EXPECT_EQ(log.Take(), std::vector<unsigned>{MCI_NOTIFY_SUCCESSFUL});
}

}  // namespace
