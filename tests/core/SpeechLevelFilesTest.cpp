// Measuring wave files of every coding, and normalizing them: the level of
// what is written, its bytes, and what is left on disk when it fails.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/G711.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "tests/support/TestSignals.h"

namespace {

using test_support::Samples;

// Tone bursts measuring -14.08 dBov active, peak -10 dBov.
Samples Prompt()
{
    using namespace test_support;
    // A peak of 10362 is 0.3162 of full scale 32768, which is -10 dB. The pauses make the
    // measurement tell active speech from the whole length.
    return Bursts(Sine(10362, 997, 1.0), Silence(1.0), 5);
}

// Gives the sound data alone, without a header. Any tag other than PCM and A-law is coded as
// mu-law.
Bytes Coded(const Samples& samples, int tag)
{
    if (tag == WAVE_FORMAT_PCM)
        return test_support::PcmBytes(samples);
    Bytes codes;
    for (const std::int16_t x : samples)
        codes.push_back(tag == WAVE_FORMAT_ALAW ? LinearToALaw(x) : LinearToMuLaw(x));
    return codes;
}

// Reads the samples straight from the bytes, without the program's reader. It fits only the
// standard layout, where the sound starts at byte 58, and the loop stops before half a sample.
Samples PcmSamples(const Bytes& file)
{
    Samples out;
    for (std::size_t i = 58; i + 1 < file.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(file[i] | (file[i + 1] << 8)));
    return out;
}

// ASSERT cannot be used in a function that returns a value, so after a failure the test goes on
// with whatever is in level.
SpeechLevel MeasureFile(const std::string& path)
{
    SpeechLevel level;
    EXPECT_EQ(MeasureWaveFile(path, level), CONV_OK);
    return level;
}

TEST(SpeechLevelFiles, EveryCodingMeasuresLikeItsSamples)
{
    ScratchFolder dir;
    const Samples prompt = Prompt();
    WriteBytes(dir / "pcm.wav", StandardWaveFile(WAVE_FORMAT_PCM, Coded(prompt, WAVE_FORMAT_PCM)));
    // A plain wave as other tools write it, with a trailing odd byte.
    Bytes plain = Coded(prompt, WAVE_FORMAT_PCM);
    // The odd byte is half a sample and must not count: the number of samples expected below stays
    // that of the prompt.
    plain.push_back(0x7f);
    WriteBytes(dir / "plain.wav", WaveFile(Format(1, 1, 8000, 16000, 2, 16), plain));
    WriteBytes(dir / "alaw.wav", StandardWaveFile(WAVE_FORMAT_ALAW, Coded(prompt, WAVE_FORMAT_ALAW)));
    WriteBytes(dir / "ulaw.wav", StandardWaveFile(WAVE_FORMAT_MULAW, Coded(prompt, WAVE_FORMAT_MULAW)));

    // The reference is measured from memory, with no file between. PCM keeps the samples as they
    // are and must agree to the last digits; A-law and mu-law shift them slightly, so those files
    // get tolerances.
    SpeechLevelMeter meter;
    meter.Add(prompt);
    const SpeechLevel expected = meter.Result();
    for (const char* name : {"pcm.wav", "plain.wav"}) {
        const SpeechLevel level = MeasureFile(dir / name);
        EXPECT_EQ(level.samples, prompt.size()) << name;
        EXPECT_DOUBLE_EQ(level.activeLevel, expected.activeLevel) << name;
        EXPECT_DOUBLE_EQ(level.longTermLevel, expected.longTermLevel) << name;
    }
    for (const char* name : {"alaw.wav", "ulaw.wav"}) {
        const SpeechLevel level = MeasureFile(dir / name);
        EXPECT_EQ(level.samples, prompt.size()) << name;
        EXPECT_NEAR(level.activeLevel, expected.activeLevel, 0.1) << name;
        EXPECT_NEAR(level.activity, expected.activity, 0.02) << name;
        EXPECT_NEAR(level.peak, expected.peak, 0.2) << name;   // steps of 1/32 near the top
    }
}

TEST(SpeechLevelFiles, FilesThatCannotBeMeasured)
{
    ScratchFolder dir;
    WriteBytes(dir / "text.wav", {'h', 'e', 'l', 'l', 'o'});
    // This file has a proper header but no sound, so it is reported by a different code than the
    // text file.
    ASSERT_EQ(CreateEmptyWaveFile(dir / "empty.wav", WAVE_FORMAT_PCM), CONV_OK);
    const struct {
        std::string name;
        int code;
    } cases[] = {
        {"missing.wav", CONV_SOURCE_MISSING},
        {"text.wav", CONV_BAD_SOURCE_FORMAT},
        {"empty.wav", CONV_NO_MEMORY},
        {"", CONV_NO_SOURCE},
    };
    for (const auto& c : cases) {
        SpeechLevel level;
        // The empty name is passed on as it is; joined to the folder it would no longer be an
        // empty path.
        EXPECT_EQ(MeasureWaveFile(c.name.empty() ? "" : dir / c.name, level), c.code) << c.name;
        // A failed measurement must not leave a result that looks like speech.
        EXPECT_FALSE(level.hasSpeech);
    }
}

TEST(SpeechLevelFiles, NormalizedSoundMeasuresTheWantedLevel)
{
    const struct {
        std::string name;
        int sourceTag;
        int targetTag;   // 0: the source's own
        bool inPlace;
        NormalizeRequest request;
    } cases[] = {
        {"pcm to pcm", WAVE_FORMAT_PCM, WAVE_FORMAT_PCM, false, {false, -26.0}},
        {"pcm to a-law in place", WAVE_FORMAT_PCM, WAVE_FORMAT_ALAW, true, {false, -26.0}},
        {"mu-law kept, louder", WAVE_FORMAT_MULAW, 0, false, {false, -16.5}},
        {"a-law to pcm, as loud as it goes", WAVE_FORMAT_ALAW, WAVE_FORMAT_PCM, true, {true, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the count of files at the end shows only what this case
        // left behind.
        ScratchFolder dir;
        const Bytes source = StandardWaveFile(c.sourceTag, Coded(Prompt(), c.sourceTag));
        WriteBytes(dir / "in.wav", source);
        ::chmod((dir / "in.wav").c_str(), 0640);
        // An empty target asks for the source itself to be replaced, so the result is then looked
        // for under the source's name.
        const std::string target = c.inPlace ? "" : dir / "out.wav";
        const std::string result = c.inPlace ? dir / "in.wav" : target;

        NormalizeResult outcome;
        ASSERT_EQ(NormalizeWaveFile(dir / "in.wav", c.targetTag, target, c.request, outcome), CONV_OK);
        const int tag = c.targetTag ? c.targetTag : c.sourceTag;
        EXPECT_EQ(ReadWaveFormat(result), tag);
        // The source's mode carries over, to a separate target as well as to a file replaced in
        // place.
        EXPECT_EQ(ModeOf(result) & 0777, 0640u);
        // With highest set the request's level is no goal; the outcome names the level to expect.
        const double wanted = c.request.highest ? outcome.highestLevel : c.request.level;
        EXPECT_NEAR(MeasureFile(result).activeLevel, wanted, 0.1);
        // The level reported afterwards has to be that of the sound as written, coding included,
        // and not just the level asked for.
        EXPECT_NEAR(outcome.after.activeLevel, MeasureFile(result).activeLevel, 1e-9);
        if (c.request.highest) {
            // As loud as it goes means that the largest sample reaches full scale, 0 dBov.
            EXPECT_NEAR(MeasureFile(result).peak, 0.0, 0.01);
        }
        if (!c.inPlace) {
            EXPECT_EQ(ReadBytes(dir / "in.wav"), source);
        }
        // Just the source, or the source and its target: no temporary file may remain.
        EXPECT_EQ(dir.list().size(), c.inPlace ? 1u : 2u);
    }
}

TEST(SpeechLevelFiles, LinearResultIsEverySampleTimesTheGain)
{
    ScratchFolder dir;
    const Samples prompt = Prompt();
    WriteBytes(dir / "in.wav", StandardWaveFile(WAVE_FORMAT_PCM, Coded(prompt, WAVE_FORMAT_PCM)));
    NormalizeResult outcome;
    // Target tag 0 keeps PCM, so the samples can be compared without a coding in between. Going
    // from -14.08 to -20 dBov lowers the sound, so nothing can clip.
    ASSERT_EQ(NormalizeWaveFile(dir / "in.wav", 0, dir / "out.wav", {false, -20.0}, outcome), CONV_OK);
    const Samples written = PcmSamples(ReadBytes(dir / "out.wav"));
    ASSERT_EQ(written.size(), prompt.size());
    // Differences are counted instead of expected one by one, so a wrong gain gives one message
    // and not thousands.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < prompt.size(); ++i)
        wrong += written[i] != std::lrint(prompt[i] * outcome.gain);
    EXPECT_EQ(wrong, 0u);
    // The gain is a factor and the levels are in dB: -20 + 14.08 = -5.92 dB, a factor of about
    // 0.506.
    EXPECT_NEAR(20 * std::log10(outcome.gain), -20.0 - outcome.before.activeLevel, 0.1);
}

// Reaching -3 dBov from -14.08 takes 11.08 dB, but the peak at -10 leaves room for 10, so the call
// refuses rather than cut off the tops.
TEST(SpeechLevelFiles, FailuresWriteNothing)
{
    const Bytes prompt = StandardWaveFile(WAVE_FORMAT_PCM, Coded(Prompt(), WAVE_FORMAT_PCM));
    // 16000 zero bytes are 8000 samples, one second in which no speech can be found.
    const Bytes silence = StandardWaveFile(WAVE_FORMAT_PCM, Bytes(16000, 0));
    const struct {
        std::string name;
        Bytes source;
        bool inPlace;
        double level;
        int code;
    } cases[] = {
        {"clips, into a target", prompt, false, -3.0, LEVEL_WOULD_CLIP},
        {"clips, in place", prompt, true, -3.0, LEVEL_WOULD_CLIP},
        {"no speech", silence, true, -26.0, LEVEL_NO_SPEECH},
        {"not a wave file", {'R', 'I', 'F', 'F'}, false, -26.0, CONV_BAD_SOURCE_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        WriteBytes(dir / "in.wav", c.source);
        NormalizeResult outcome;
        EXPECT_EQ(NormalizeWaveFile(dir / "in.wav", 0, c.inPlace ? "" : dir / "out.wav", {false, c.level},
                                    outcome),
                  c.code);
        // Neither a target nor a temporary file may appear. This is checked before the second call
        // below, which does write out.wav.
        EXPECT_EQ(dir.list(), std::vector<std::string>{"in.wav"});
        EXPECT_EQ(ReadBytes(dir / "in.wav"), c.source);
        if (c.code == LEVEL_WOULD_CLIP) {
            // Peak -10 dBov: about 10 dB more than the -14.08 dBov it has.
            EXPECT_NEAR(outcome.highestLevel, -4.08, 0.1);
            // The level it names is one that can be had.
            NormalizeResult highest;
            // Rounded down to a tenth, -4.08 becomes -4.1, so the request cannot end up above the
            // limit through rounding.
            EXPECT_EQ(NormalizeWaveFile(dir / "in.wav", 0, dir / "out.wav",
                                        {false, std::floor(outcome.highestLevel * 10) / 10}, highest),
                      CONV_OK);
        }
    }
}

}  // namespace
