// Telephone copies of other sound files: what comes out at 8000 Hz (tone,
// level, distortion, aliasing, length, clipping), whatever the source's
// rate, channels and sample format, and the result codes.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/SoundFiles.h"
#include "core/TelephoneCopy.h"
#include "tests/support/SoundFixtures.h"

namespace {

using test_support::FitTone;
using test_support::ReadSoundFile;
using test_support::Tone;
using test_support::WriteSoundFile;

// Used wherever the coding is not the point of a case: floats reach the file without rounding and
// may lie beyond full scale.
constexpr int kFloatWave = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
// Samples read back from a copy are in 16-bit steps, while the tones are made with 1.0 as full
// scale. This factor joins the two: an amplitude of 0.5 is expected as 16384.
constexpr double kFullScale = 32768.0;
// NaN is unequal even to itself, so a field holding kNone has to be tested with std::isnan, never
// with ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// For ratios of amplitudes, not of powers: half the amplitude gives about -6.02 dB.
double Db(double ratio) { return 20 * std::log10(ratio); }

// Makes the telephone copy of `source` as linear PCM at `target`.
void MakeCopy(const std::string& source, const std::string& target, bool bandLimit = false,
              int tag = WAVE_FORMAT_PCM, double* gainDb = nullptr)
{
    // The order is fixed: Measure reads the source first, then GainDb and Write work from what it
    // found. GainDb gets the same tag and band as Write, so it tells the lowering of this very
    // copy. A failed ASSERT leaves only this helper, so the calling test goes on and its own
    // checks on the target have to notice.
    TelephoneCopy copy;
    ASSERT_EQ(copy.Measure(source), CONV_OK);
    if (gainDb) *gainDb = copy.GainDb(tag, bandLimit);
    ASSERT_EQ(copy.Write(target, tag, bandLimit), CONV_OK);
}

// Each row sends one second of a tone through the copy and fits a sine to the result at the
// frequency where it should be heard. Rows inside the band check the level, rows outside it check
// how far the tone is pushed down.
TEST(TelephoneCopyTest, TonesComeOutAtTheirFrequencyAndLevel)
{
    struct Case {
        const char* name;
        int rate, channels, format;
        double frequency, amplitude;
        bool band;
        // A tone above 4000 Hz that leaked through would fold down to 8000 minus its frequency:
        // 5000 Hz would be heard at 3000, 4300 at 3700. The fit has to look there, since 8000 Hz
        // sound cannot hold the original frequency.
        double heardAt;       // where the tone lands at 8000 Hz
        double levelDb;       // expected level of it against the input; kNone: check attenuation only
        double maxThdNDb;     // kNone: not measured
        double minAttenuationDb;
    };
    const std::vector<Case> cases = {
        {"1k at 44.1k", 44100, 1, kFloatWave, 1000, 0.9, false, 1000, 0, -85, kNone},
        {"1k at 48k", 48000, 1, kFloatWave, 1000, 0.9, false, 1000, 0, -85, kNone},
        {"L=R stereo 24 bit", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1000, 0.5, false, 1000, 0, kNone, kNone},
        {"L=R stereo 44.1k 16 bit", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 0.5, false, 1000, 0, kNone, kNone},
        {"5k at 48k, above the new Nyquist", 48000, 1, kFloatWave, 5000, 0.9, false, 3000, kNone, kNone, 100},
        {"4.3k at 48k, just above it", 48000, 1, kFloatWave, 4300, 0.9, false, 3700, kNone, kNone, 100},
        {"3.5k at 48k, near the top of the band", 48000, 1, kFloatWave, 3500, 0.9, false, 3500, 0, kNone, kNone},
        {"1k in the telephone band", 48000, 1, kFloatWave, 1000, 0.5, true, 1000, 0, kNone, kNone},
        {"100 Hz below the telephone band", 48000, 1, kFloatWave, 100, 0.5, true, 100, kNone, kNone, 30},
        {"10 Hz at a rate of 100 Hz", 100, 1, kFloatWave, 10, 0.5, false, 10, 0, kNone, kNone},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / "source.wav";
        const std::string target = folder / "target.wav";
        // As many frames as the rate make one second at any rate, so each row gives about 8000
        // samples to fit. The row at 100 Hz has only 100 frames to make them from.
        WriteSoundFile(source, c.format, c.rate, c.channels, Tone(c.frequency, c.amplitude, c.rate, c.rate, c.channels));
        MakeCopy(source, target, c.band);

        const auto result = ReadSoundFile(target);
        ASSERT_EQ(result.rate, 8000);
        ASSERT_EQ(result.channels, 1);
        const auto fit = FitTone(result.samples, c.heardAt, 8000, 400);
        const double input = c.amplitude * kFullScale;
        const double levelDb = Db(fit.amplitude / input);
        // A sine's RMS is its amplitude divided by the square root of 2, so this compares RMS with
        // RMS. For an amplitude of 0.9 the limit of -85 dB leaves a residual of about 1.17 steps.
        // In the rows for suppressed tones the value is only printed, as hardly any tone is left
        // to compare with.
        const double thdNDb = Db(fit.residualRms / (fit.amplitude / std::sqrt(2)));
        if (!std::isnan(c.levelDb)) {
            // 0.1 dB is a little over 1 percent of the amplitude.
            EXPECT_NEAR(levelDb, c.levelDb, 0.1);
        }
        if (!std::isnan(c.maxThdNDb)) {
            EXPECT_LT(thdNDb, c.maxThdNDb);
        }
        if (!std::isnan(c.minAttenuationDb)) {
            // 100 dB below an amplitude of 0.9 is about 0.29 of a 16-bit step. No single sample
            // can show that, only a fit over many of them.
            EXPECT_LT(levelDb, -c.minAttenuationDb);
        }
        std::printf("  %-36s level %8.2f dB, THD+N %7.1f dB\n", c.name, levelDb, thdNDb);
    }
}

// The result has the source's duration to the nearest sample at 8000 Hz,
// in a complete wave file of the standard layout.
TEST(TelephoneCopyTest, LengthsAreExact)
{
    struct Case {
        int rate;
        std::size_t frames;
        std::uint64_t expected;
    };
    // The expected count is frames * 8000 / rate to the nearest whole, halves going up: 48001
    // frames at 48000 Hz are 8000.17 and give 8000, 48003 are 8000.5 and give 8001. One frame at
    // 11025 Hz is 0.73 of a sample and still gives 1, so a very short sound does not vanish.
    const std::vector<Case> cases = {
        {44100, 44100, 8000}, {48000, 48001, 8000}, {48000, 48003, 8001}, {22050, 22051, 8000},
        {11025, 1, 1},        {96000, 47, 4},       {8000, 101, 101},     {16000, 3, 2},
        {2, 40, 160000},   // far more out than in, in many pieces
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames");
        const std::string source = folder / "source.wav";
        WriteSoundFile(source, kFloatWave, c.rate, 2, Tone(440, 0.3, c.rate, c.frames, 2));
        TelephoneCopy copy;
        ASSERT_EQ(copy.Measure(source), CONV_OK);
        // The length is known from Measure alone, before anything is written, and the files below
        // must agree with it.
        EXPECT_EQ(copy.Frames(), c.expected);
        // One Measure serves all three Writes, so writing must not use up or change what was
        // measured.
        for (int tag : {WAVE_FORMAT_PCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}) {
            const std::string target = folder / ("target" + std::to_string(tag) + ".wav");
            ASSERT_EQ(copy.Write(target, tag, false), CONV_OK);
            WAVEFORMATEX format;
            EXPECT_EQ(ReadWaveFormat(target, &format), tag);
            const std::uint64_t data = c.expected * (tag == WAVE_FORMAT_PCM ? 2 : 1);
            // The 58 bytes are 12 for the RIFF header, 26 for the format chunk, 12 for the fact
            // chunk and 8 for the data header. An odd data size gets one pad byte: 101 A-law bytes
            // make a file of 58 + 101 + 1 = 160.
            EXPECT_EQ(std::filesystem::file_size(target), 58 + data + data % 2) << tag;
            // The pad byte belongs to the file but not to the sound, so the data read back is 101
            // bytes in that example, not 102.
            EXPECT_EQ(ReadWaveData(target)->size(), data) << tag;
        }
    }
}

// Sounds at and beyond full scale are lowered just enough: no sample of
// the result sits at the ends of the 16-bit range, and the loudest comes
// close to them.
TEST(TelephoneCopyTest, FullScaleNeverClips)
{
    std::vector<float> square(48000);
    // 24 samples low and 24 high make a period of 48, which is 1 kHz at 48000 Hz. Below 4000 Hz
    // only its parts at 1 and 3 kHz remain, and their sum peaks at about 1.2 times full scale, so
    // the copy needs lowering though the source itself fits.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 ? 1.0f : -1.0f;   // 1 kHz
    struct Case {
        const char* name;
        int rate, format;
        std::vector<float> samples;
    };
    // The float sine reaches 1.5, so it needs at least 3.5 dB of lowering. The source must be
    // taken as floats all the way: cut to 16 bits on reading, its peaks would be flat before any
    // gain could help.
    const std::vector<Case> cases = {
        {"full-scale 16-bit sine", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Tone(1000, 1.0, 44100, 44100)},
        {"full-scale square", 48000, kFloatWave, square},
        {"float sine beyond full scale", 48000, kFloatWave, Tone(997, 1.5, 48000, 48000)},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / "source.wav";
        const std::string target = folder / "target.wav";
        WriteSoundFile(source, c.format, c.rate, 1, c.samples);
        double gainDb = 0;
        MakeCopy(source, target, false, WAVE_FORMAT_PCM, &gainDb);
        EXPECT_LT(gainDb, 0);
        const auto result = ReadSoundFile(target);
        const auto [low, high] = std::minmax_element(result.samples.begin(), result.samples.end());
        // Both ends of the range are excluded, because a sample lying exactly there could not be
        // told from a clipped one.
        EXPECT_GT(*low, -32768);
        EXPECT_LT(*high, 32767);
        // 32000 is about 0.2 dB below full scale, which bounds how much more than needed the sound
        // may be lowered.
        EXPECT_GT(std::max(-*low, *high), 32000);
    }
    // A sound well within range keeps its level.
    const std::string quiet = folder / "quiet.wav";
    WriteSoundFile(quiet, kFloatWave, 48000, 1, Tone(1000, 0.5, 48000, 4800));
    TelephoneCopy copy;
    ASSERT_EQ(copy.Measure(quiet), CONV_OK);
    // The gain has to be exactly 0, not merely small: a sound with room to spare is not scaled at
    // all, with the band limit and mu-law's smaller range too.
    EXPECT_EQ(copy.GainDb(WAVE_FORMAT_PCM, false), 0);
    EXPECT_EQ(copy.GainDb(WAVE_FORMAT_MULAW, true), 0);
}

// One sound stored in every common coding (its values exact in all of
// them) gives the same copy.
TEST(TelephoneCopyTest, SampleFormatsAgree)
{
    std::vector<float> sound = Tone(700, 0.6, 44100, 22050, 2);
    // 1/128 is one step of 8-bit sound, the coarsest coding in the list. A peak of 0.6 becomes
    // 77/128, which is 19712 in 16 bits, so no coding adds a rounding of its own and any
    // difference comes from the reading.
    for (float& s : sound) s = std::round(s * 128) / 128;
    const std::vector<std::pair<const char*, int>> formats = {
        {"8 bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},   {"16 bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"24 bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24},  {"32 bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
        {"64-bit float", SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
        {"extensible 24 bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},   {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    };
    ScratchFolder folder;
    WriteSoundFile(folder / "float.wav", kFloatWave, 44100, 2, sound);
    MakeCopy(folder / "float.wav", folder / "reference.wav");
    const auto reference = ReadSoundFile(folder / "reference.wav").samples;
    ASSERT_EQ(reference.size(), 4000u);
    for (const auto& [name, format] : formats) {
        SCOPED_TRACE(name);
        // The name has no extension, so the coding must be recognised from the content. The same
        // file is overwritten for each format.
        WriteSoundFile(folder / "source", format, 44100, 2, sound);
        MakeCopy(folder / "source", folder / "target.wav");
        const auto result = ReadSoundFile(folder / "target.wav").samples;
        // Stops the test on a difference in length, as the loop below indexes both vectors with
        // one counter.
        ASSERT_EQ(result.size(), reference.size());
        double worst = 0;
        for (std::size_t i = 0; i < result.size(); ++i) worst = std::max(worst, std::fabs(result[i] - reference[i]));
        EXPECT_LE(worst, 1.0);
    }
}

// Sources at 8000 Hz already, in codings the wave reader refuses, come
// through sample for sample (within dither), also from several channels
// that carry the same sound.
TEST(TelephoneCopyTest, TelephoneRateSourcesComeThroughUnchanged)
{
    struct Case {
        const char* name;
        int format, channels;
    };
    const Case cases[] = {
        {"8 bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},
        {"24 bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1},
        {"float", kFloatWave, 1},
        {"extensible 16 bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1},
        {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
        {"six channels of FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 6},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The channels are interleaved and all carry the same tone, so mixing them down to one
        // must give back any single channel at its own level.
        std::vector<float> sound = Tone(1000, 0.6, 8000, 800, c.channels);
        for (float& s : sound) s = std::round(s * 128) / 128;   // exact in every coding
        WriteSoundFile(folder / "source", c.format, 8000, c.channels, sound);
        MakeCopy(folder / "source", folder / "target.wav");
        const auto result = ReadSoundFile(folder / "target.wav").samples;
        ASSERT_EQ(result.size(), 800u);
        const auto channels = static_cast<std::size_t>(c.channels);
        double worst = 0;
        // The first channel of frame i is at i * channels, for example index 12 for frame 2 of six
        // channels. Comparing sample by sample also shows a delay: a copy shifted by a single
        // sample would fail here, though its level were right.
        for (std::size_t i = 0; i < result.size(); ++i)
            worst = std::max(worst, std::fabs(result[i] - sound[i * channels] * kFullScale));
        EXPECT_LE(worst, 1.0);
    }
}

// One TelephoneCopy goes through all the failures in turn and then a good sound, so a result must
// not depend on what the object met before.
TEST(TelephoneCopyTest, ResultCodes)
{
    ScratchFolder folder;
    WriteBytes(folder / "text.wav", {'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'});
    WriteSoundFile(folder / "empty.wav", kFloatWave, 48000, 2, {});
    WriteSoundFile(folder / "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, Tone(1000, 0.5, 48000, 480));
    WriteSoundFile(folder / "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, Tone(1000, 0.5, 48000, 48000, 2));
    // The start of the file survives with its format and length, so it still opens as FLAC, and
    // the failure comes only while the sound is read.
    std::filesystem::resize_file(folder / "cut.flac", std::filesystem::file_size(folder / "cut.flac") / 2);

    TelephoneCopy copy;
    EXPECT_EQ(copy.Measure(""), CONV_NO_SOURCE);
    EXPECT_EQ(copy.Measure(folder / "missing.flac"), CONV_SOURCE_MISSING);
    EXPECT_EQ(copy.Measure(folder / "text.wav"), CONV_BAD_SOURCE_FORMAT);
    EXPECT_EQ(copy.Measure(folder.path()), CONV_BAD_SOURCE_FORMAT);   // a folder is no sound
    // Empty() is checked after each kind of failure because it speaks of the latest Measure: false
    // for a source that was refused, true for a sound without frames, false again for the cut one.
    // The result code for the empty sound does not say by itself that it was empty.
    EXPECT_FALSE(copy.Empty());
    EXPECT_EQ(copy.Measure(folder / "empty.wav"), CONV_NO_MEMORY);
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.Measure(folder / "cut.flac"), CONV_READ_FAILED);   // no prompt from part of a sound
    EXPECT_FALSE(copy.Empty());

    ASSERT_EQ(copy.Measure(folder / "tone.flac"), CONV_OK);
    EXPECT_EQ(copy.Source().rate, 48000u);
    EXPECT_EQ(copy.Source().channels, 1);
    EXPECT_EQ(DescribeForeignSound(copy.Source()), "48000 Hz mono (FLAC)");
    // The folder is listed before the two failing writes, so that a target or temporary file left
    // by either of them would show as a difference.
    const auto before = folder.list();
    EXPECT_EQ(copy.Write(folder / "no folder/out.wav", WAVE_FORMAT_ALAW, false), CONV_FILE_IO);
    EXPECT_EQ(copy.Write(folder / "out.wav", 2, false), CONV_BAD_TARGET_FORMAT);
    EXPECT_EQ(folder.list(), before);   // nothing left behind
    // The failed writes have not spoiled the measurement: the same object writes a good copy
    // without another Measure.
    EXPECT_EQ(copy.Write(folder / "out.wav", WAVE_FORMAT_ALAW, false), CONV_OK);
    EXPECT_EQ(ReadWaveFormat(folder / "out.wav"), WAVE_FORMAT_ALAW);
}

TEST(TelephoneCopyTest, DescribesSourcesAndLowering)
{
    ScratchFolder folder;
    // A WAV source is described with its sample coding, and the extensible kind is called WAV as
    // well. For Ogg and MP3 a single name covers both file and coding.
    const std::vector<std::pair<int, std::string>> cases = {
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "44100 Hz stereo (WAV, 32 bit float)"},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "44100 Hz stereo (WAV, Signed 24 bit PCM)"},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, "44100 Hz stereo (OGG Vorbis)"},
        {SF_FORMAT_OGG | SF_FORMAT_OPUS, "48000 Hz stereo (OGG Opus)"},
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "44100 Hz stereo (MP3)"},
    };
    for (const auto& [format, text] : cases) {
        // The submask leaves the coding without its container, so the comparison works although
        // the format also carries the Ogg bits.
        const int rate = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : 44100;   // Opus knows no 44.1 kHz
        WriteSoundFile(folder / "s", format, rate, 2, Tone(440, 0.5, rate, 4410, 2));
        const auto info = ProbeForeignSound(folder / "s");
        // Must stop the test when nothing was recognised, since the next line dereferences the
        // result.
        ASSERT_TRUE(info) << text;
        EXPECT_EQ(DescribeForeignSound(*info), text);
    }
    EXPECT_FALSE(ProbeForeignSound(folder / "missing"));
    EXPECT_EQ(DescribeLowering(-1.26), "lowered by 1.3 dB so that it does not clip");
    // Rounded to one decimal, 0.01 dB would read as lowered by 0.0 dB, so small values get words
    // of their own.
    EXPECT_EQ(DescribeLowering(-0.01), "lowered by less than 0.1 dB so that it does not clip");
}

}  // namespace

// A sample that is no number (NaN, infinite) is silence before anything
// else happens: the copy is the one of the same sound with 0 there, with
// and without the band limit, and the count and the first one's time are
// known. A sound of nothing else is silence.
TEST(TelephoneCopyTest, SamplesThatAreNoNumbersBecomeSilence)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    ScratchFolder folder;
    const int rate = 48000;
    std::vector<float> tone = Tone(1000, 0.5, rate, rate, 2);
    std::vector<float> zeroed = tone;
    std::vector<float> broken = tone;
    // In interleaved stereo, 2 * 12000 + 1 is the second channel of frame 12000 and 2 * 30000 the
    // first of frame 30000. The two infinities of opposite sign are neighbours in one channel: a
    // filter adding them up would get NaN and spread it over every output sample it reaches.
    for (const auto& [at, value] : {std::pair{2 * 12000 + 1, kNaN}, std::pair{2 * 30000, kInf},
                                    std::pair{2 * 30001, -kInf}}) {
        broken[at] = value;
        // Only the broken sample becomes 0; the other channel keeps its value in that frame.
        zeroed[at] = 0;
    }
    WriteSoundFile(folder / "broken.wav", kFloatWave, rate, 2, broken);
    WriteSoundFile(folder / "zeroed.wav", kFloatWave, rate, 2, zeroed);
    for (const bool band : {false, true}) {
        SCOPED_TRACE(band ? "band-limited" : "full band");
        TelephoneCopy copy;
        ASSERT_EQ(copy.Measure(folder / "broken.wav"), CONV_OK);
        // Samples are counted, not frames, while the time below is that of the frame: 12000 /
        // 48000 = 0.25 s, not the place in the interleaved data.
        EXPECT_EQ(copy.NonFiniteSamples(), 3u);
        EXPECT_DOUBLE_EQ(copy.FirstNonFiniteSeconds(), 12000.0 / rate);
        // An infinite sample that reached the peak measurement would ask for lowering, so a gain
        // of 0 shows that it was replaced before that.
        EXPECT_EQ(copy.GainDb(WAVE_FORMAT_ALAW, band), 0.0);
        ASSERT_EQ(copy.Write(folder / "broken-copy.wav", WAVE_FORMAT_ALAW, band), CONV_OK);
        MakeCopy(folder / "zeroed.wav", folder / "zeroed-copy.wav", band, WAVE_FORMAT_ALAW);
        // Equal bytes also require the conversion to be repeatable: anything random in it has to
        // come out the same for both copies.
        EXPECT_EQ(ReadBytes(folder / "broken-copy.wav"), ReadBytes(folder / "zeroed-copy.wav"));
    }

    WriteSoundFile(folder / "nothing.wav", kFloatWave, 8000, 1, std::vector<float>(800, kNaN));
    TelephoneCopy copy;
    ASSERT_EQ(copy.Measure(folder / "nothing.wav"), CONV_OK);
    EXPECT_EQ(copy.NonFiniteSamples(), 800u);
    EXPECT_EQ(copy.FirstNonFiniteSeconds(), 0.0);
    ASSERT_EQ(copy.Write(folder / "nothing-copy.wav", WAVE_FORMAT_PCM, false), CONV_OK);
    // Silence may still carry a step of dither, so the samples are held to one step rather than to
    // exactly 0.
    for (const double sample : ReadSoundFile(folder / "nothing-copy.wav").samples) EXPECT_LE(std::fabs(sample), 1.0);
}
