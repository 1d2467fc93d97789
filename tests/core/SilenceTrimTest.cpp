// Trimming the silence around speech: where speech is found for speakers
// loud and quiet and over noise, the range kept with its margin, and the
// bytes of the trimmed wave files (fades at the cuts, the rest unchanged).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/G711.h"
#include "core/SilenceTrim.h"
#include "core/SilenceTrimFiles.h"
#include "core/SoundFiles.h"
#include "tests/support/TestSignals.h"

namespace {

using namespace test_support;

constexpr std::uint64_t kMs = 8;   // samples a millisecond

// Four syllables of noise 0.25 s long with 0.1 s between them; the first
// at `firstSigma`, the rest at `sigma`.
Samples Utterance(double sigma, double firstSigma)
{
    Samples out = Noise(firstSigma, 0.25, 7);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Samples gap = Silence(0.1);
        const Samples syllable = Noise(sigma, 0.25, 11 + i);
        out.insert(out.end(), gap.begin(), gap.end());
        out.insert(out.end(), syllable.begin(), syllable.end());
    }
    return out;
}

struct Take {
    Samples samples;
    std::uint64_t speechBegin;
    std::uint64_t speechEnd;
};

Take MakeTake(double lead, double sigma, double firstSigma, double trail, double backgroundSigma = 0)
{
    Take take;
    take.samples = Silence(lead);
    take.speechBegin = take.samples.size();
    const Samples speech = Utterance(sigma, firstSigma);
    take.samples.insert(take.samples.end(), speech.begin(), speech.end());
    take.speechEnd = take.samples.size();
    const Samples after = Silence(trail);
    take.samples.insert(take.samples.end(), after.begin(), after.end());
    if (backgroundSigma > 0)
        take.samples = Mix(take.samples, Noise(backgroundSigma, lead + 1.35 + trail, 99));
    return take;
}

TEST(SilenceTrim, SpeechIsFoundAtItsOwnLevel)
{
    struct Case {
        std::string name;
        Take take;
    };
    const std::vector<Case> cases = {
        {"loud speaker", MakeTake(1.0, 3000, 3000, 1.5)},
        // Near -55 dBov: a threshold fixed for ordinary speech would hear nothing.
        {"quiet speaker", MakeTake(0.7, 60, 60, 2.0)},
        {"first syllable 10 dB under the rest", MakeTake(1.2, 3000, 950, 0.8)},
        {"quiet speaker, quieter first syllable", MakeTake(1.2, 60, 19, 0.8)},
        {"noise 40 dB under the speech", MakeTake(1.0, 3000, 3000, 1.0, 30)},
        {"no silence at all", MakeTake(0.0, 3000, 3000, 0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SilenceTrim trim = FindSilenceTrim(c.take.samples);
        ASSERT_TRUE(trim.hasSpeech);
        EXPECT_EQ(trim.samples, c.take.samples.size());
        EXPECT_NEAR(static_cast<double>(trim.speechBegin), static_cast<double>(c.take.speechBegin), 3.0 * kMs);
        EXPECT_NEAR(static_cast<double>(trim.speechEnd), static_cast<double>(c.take.speechEnd), 3.0 * kMs);
        EXPECT_NEAR(trim.leadingSilenceMs, c.take.speechBegin / 8.0, 3.0);
        EXPECT_NEAR(trim.trailingSilenceMs, (c.take.samples.size() - c.take.speechEnd) / 8.0, 3.0);
        // The margin of 200 ms on each side, where the sound has it.
        EXPECT_EQ(trim.keepBegin, trim.speechBegin > 200 * kMs ? trim.speechBegin - 200 * kMs : 0);
        EXPECT_EQ(trim.keepEnd, std::min<std::uint64_t>(trim.samples, trim.speechEnd + 200 * kMs));
    }
}

TEST(SilenceTrim, LouderNoiseIsNeverTakenForLessSpeech)
{
    // Noise 20 dB under the speech reaches the threshold now and then; the
    // found speech may then start early or end late, never cut into it.
    const Take take = MakeTake(1.0, 3000, 3000, 1.0, 300);
    const SilenceTrim trim = FindSilenceTrim(take.samples);
    ASSERT_TRUE(trim.hasSpeech);
    EXPECT_LE(trim.speechBegin, take.speechBegin + 1 * kMs);
    EXPECT_GE(trim.speechBegin + 150 * kMs, take.speechBegin);
    EXPECT_GE(trim.speechEnd + 1 * kMs, take.speechEnd);
    EXPECT_LE(trim.speechEnd, take.speechEnd + 150 * kMs);
}

TEST(SilenceTrim, MarginsAreKeptWithinTheSound)
{
    const Take take = MakeTake(0.5, 3000, 3000, 0.5);
    struct Case {
        double marginMs;
        bool cutsFront;
        bool cutsBack;
    };
    for (const Case c : {Case{0, true, true}, Case{200, true, true}, Case{450, true, true}, Case{700, false, false}}) {
        SCOPED_TRACE(c.marginMs);
        const SilenceTrim trim = FindSilenceTrim(take.samples, c.marginMs);
        const auto margin = static_cast<std::uint64_t>(c.marginMs) * kMs;
        EXPECT_EQ(trim.keepBegin > 0, c.cutsFront);
        EXPECT_EQ(trim.keepEnd < trim.samples, c.cutsBack);
        EXPECT_EQ(trim.keepBegin, c.cutsFront ? trim.speechBegin - margin : 0);
        EXPECT_EQ(trim.keepEnd, c.cutsBack ? trim.speechEnd + margin : trim.samples);
        EXPECT_EQ(trim.CutsSomething(), c.cutsFront || c.cutsBack);
    }
}

TEST(SilenceTrim, SoundWithoutSpeechIsKeptWhole)
{
    Samples click = Silence(2.0);
    click[8000] = 32767;
    for (const Samples& samples : {Samples{}, Silence(3.0), click}) {
        const SilenceTrim trim = FindSilenceTrim(samples);
        EXPECT_FALSE(trim.hasSpeech);
        EXPECT_EQ(trim.keepBegin, 0u);
        EXPECT_EQ(trim.keepEnd, samples.size());
        EXPECT_FALSE(trim.CutsSomething());
    }
}

TEST(SilenceTrim, ReadFailureGivesNoRange)
{
    const Take take = MakeTake(1.0, 3000, 3000, 1.0);
    // Each of the reads the search makes, failing in turn.
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        int reads = 0;
        const SampleSource source = [&](std::uint64_t at, std::span<std::int16_t> out) {
            if (reads++ == failing)
                return false;
            std::copy_n(take.samples.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
            return true;
        };
        EXPECT_FALSE(FindSilenceTrim(take.samples.size(), source).has_value());
    }
}

Bytes Coded(const Samples& samples, int tag)
{
    if (tag == WAVE_FORMAT_PCM)
        return PcmBytes(samples);
    Bytes codes;
    for (const std::int16_t x : samples)
        codes.push_back(tag == WAVE_FORMAT_ALAW ? LinearToALaw(x) : LinearToMuLaw(x));
    return codes;
}

std::int16_t Decoded(const Bytes& data, std::size_t i, int tag)
{
    switch (tag) {
        case WAVE_FORMAT_ALAW: return ALawToLinear(data[i]);
        case WAVE_FORMAT_MULAW: return MuLawToLinear(data[i]);
        default: return static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
}

std::size_t Width(int tag)
{
    return tag == WAVE_FORMAT_PCM ? 2 : 1;
}

TEST(SilenceTrimFiles, TrimmedFileHoldsTheKeptSoundWithFadedCuts)
{
    // Noise 40 dB down runs through the whole take, so a cut without a
    // fade would start and end on a step.
    const Take take = MakeTake(1.0, 3000, 3000, 1.5, 30);
    const SilenceTrim expected = FindSilenceTrim(take.samples);
    ASSERT_TRUE(expected.CutsSomething());
    for (const int tag : {WAVE_FORMAT_PCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}) {
        SCOPED_TRACE(tag);
        ScratchFolder dir;
        Bytes data = Coded(take.samples, tag);
        if (tag == WAVE_FORMAT_MULAW)
            data[take.speechBegin + 2600] = 0x7F;   // mu-law's second zero, in a pause: must stay
        WriteBytes(dir / "take.wav", StandardWaveFile(tag, data));
        SilenceTrim trim;
        ASSERT_EQ(TrimWaveFile(dir / "take.wav", 0, dir / "prompt.wav", kDefaultTrimMarginMs, trim), CONV_OK);
        EXPECT_EQ(trim.keepBegin, expected.keepBegin);
        EXPECT_EQ(trim.keepEnd, expected.keepEnd);

        const Bytes file = ReadBytes(dir / "prompt.wav");
        const std::size_t width = Width(tag);
        const std::size_t kept = trim.Kept();
        ASSERT_EQ(file.size(), 58 + kept * width + (kept * width) % 2);
        const Bytes header = StandardWaveFile(tag, Bytes(kept * width));
        EXPECT_TRUE(std::equal(header.begin(), header.begin() + 58, file.begin()));
        const Bytes out(file.begin() + 58, file.begin() + 58 + static_cast<std::ptrdiff_t>(kept * width));

        // Between the fades, every byte as it was.
        const std::size_t fade = 10 * kMs;
        const auto from = static_cast<std::ptrdiff_t>((trim.keepBegin + fade) * width);
        const auto length = static_cast<std::ptrdiff_t>((kept - 2 * fade) * width);
        EXPECT_TRUE(std::equal(data.begin() + from, data.begin() + from + length,
                               out.begin() + static_cast<std::ptrdiff_t>(fade * width)));
        // Each fade rises from (or falls to) nothing, never above the source.
        int first = 0, last = 0;
        for (std::size_t k = 0; k < fade; ++k) {
            const int in = std::abs(Decoded(data, trim.keepBegin + k, tag));
            EXPECT_LE(std::abs(Decoded(out, k, tag)), in + 8);
            const int inEnd = std::abs(Decoded(data, trim.keepEnd - 1 - k, tag));
            EXPECT_LE(std::abs(Decoded(out, kept - 1 - k, tag)), inEnd + 8);
        }
        first = std::abs(Decoded(out, 0, tag));
        last = std::abs(Decoded(out, kept - 1, tag));
        EXPECT_LE(first, 8);
        EXPECT_LE(last, 8);
    }
}

TEST(SilenceTrimFiles, TrimmedFileTakesTheAskedCoding)
{
    ScratchFolder dir;
    const Take take = MakeTake(1.0, 3000, 3000, 1.0);
    WriteBytes(dir / "take.wav", StandardWaveFile(WAVE_FORMAT_PCM, PcmBytes(take.samples)));
    SilenceTrim trim;
    ASSERT_EQ(TrimWaveFile(dir / "take.wav", WAVE_FORMAT_ALAW, dir / "prompt.wav", 100, trim), CONV_OK);
    Samples kept(take.samples.begin() + static_cast<std::ptrdiff_t>(trim.keepBegin),
                 take.samples.begin() + static_cast<std::ptrdiff_t>(trim.keepEnd));
    ApplyTrimFades(trim, 0, kept);
    EXPECT_EQ(ReadBytes(dir / "prompt.wav"), StandardWaveFile(WAVE_FORMAT_ALAW, Coded(kept, WAVE_FORMAT_ALAW)));
}

// A G.711 wave of another rate and channel count is trimmed in whole
// frames at its own rate: the channels stay in their places.
TEST(SilenceTrimFiles, FramesOfSeveralChannelsStayWhole)
{
    ScratchFolder dir;
    const Take take = MakeTake(1.0, 3000, 3000, 1.0);   // at 8000 Hz: read here as 16000 Hz frames
    Bytes data;
    for (const std::int16_t x : take.samples) {
        data.push_back(LinearToALaw(x));   // left: the take
        data.push_back(0xD5);              // right: A-law's silence
    }
    WriteBytes(dir / "stereo.wav", WaveFile(Format(WAVE_FORMAT_ALAW, 2, 16000, 32000, 2, 8), data));
    SilenceTrim trim;
    ASSERT_EQ(TrimWaveFile(dir / "stereo.wav", 0, dir / "out.wav", 100, trim), CONV_OK);
    ASSERT_TRUE(trim.hasSpeech);
    EXPECT_EQ(trim.framesPerSecond, 16000);
    // Speech from 0.5 s to 1.175 s at 16000 Hz; 100 ms is 1600 frames.
    EXPECT_NEAR(static_cast<double>(trim.speechBegin), static_cast<double>(take.speechBegin), 48);
    EXPECT_EQ(trim.keepBegin, trim.speechBegin - 1600);
    EXPECT_EQ(trim.keepEnd, trim.speechEnd + 1600);

    WAVEFORMATEX format{};
    ASSERT_EQ(ReadWaveFormat(dir / "out.wav", &format), WAVE_FORMAT_ALAW);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 16000u);
    const Bytes out = ReadBytes(dir / "out.wav");
    ASSERT_EQ(out.size(), 58 + 2 * trim.Kept());
    const Bytes kept(data.begin() + static_cast<std::ptrdiff_t>(2 * trim.keepBegin),
                     data.begin() + static_cast<std::ptrdiff_t>(2 * trim.keepEnd));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i % 2 == 1)
            EXPECT_EQ(out[58 + i], 0xD5) << i;   // the right channel stays silent, fades and all
        else
            differing += out[58 + i] != kept[i];
    }
    EXPECT_LE(differing, 2u * 160);   // only the left channel's fades, 10 ms at each end
}

TEST(SilenceTrimFiles, FailuresLeaveTheFilesAsTheyWere)
{
    ScratchFolder dir;
    const Take take = MakeTake(1.0, 3000, 3000, 1.0);
    const Bytes source = StandardWaveFile(WAVE_FORMAT_PCM, PcmBytes(take.samples));
    WriteBytes(dir / "take.wav", source);
    SilenceTrim trim;
    EXPECT_EQ(TrimWaveFile(dir / "missing.wav", 0, dir / "out.wav", 200, trim), CONV_SOURCE_MISSING);
    EXPECT_EQ(TrimWaveFile(dir / "take.wav", 0, dir / "no/such/folder/out.wav", 200, trim), CONV_FILE_IO);
    EXPECT_EQ(TrimWaveFile(dir / "take.wav", 3, dir / "out.wav", 200, trim), CONV_BAD_TARGET_FORMAT);
    WriteBytes(dir / "text.wav", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    EXPECT_EQ(TrimWaveFile(dir / "text.wav", 0, dir / "out.wav", 200, trim), CONV_BAD_SOURCE_FORMAT);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"take.wav", "text.wav"}));
    EXPECT_EQ(ReadBytes(dir / "take.wav"), source);

    // Silence only: written whole, in place too.
    const Bytes quiet = StandardWaveFile(WAVE_FORMAT_PCM, PcmBytes(Silence(1.0)));
    WriteBytes(dir / "quiet.wav", quiet);
    ASSERT_EQ(TrimWaveFile(dir / "quiet.wav", 0, "", 200, trim), CONV_OK);
    EXPECT_FALSE(trim.hasSpeech);
    EXPECT_EQ(ReadBytes(dir / "quiet.wav"), quiet);
}

}  // namespace
