// The telephone band on real signals through the telephone copy: tones
// across and beyond the band (gain and phase against the same copy without
// the band), a click that must stay on its sample, and the lowering that
// keeps a band-limited sound from clipping.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/SoundFiles.h"
#include "core/TelephoneCopy.h"
#include "tests/support/SoundFixtures.h"

namespace {

using namespace test_support;

constexpr int kFloatWave = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kRate = 8000;

// The linear PCM telephone copy of `samples` (at 8000 Hz), with or without the band.
std::vector<double> Copy(const ScratchFolder& folder, const std::vector<float>& samples, bool band)
{
    WriteSoundFile(folder / "source.wav", kFloatWave, kRate, 1, samples);
    TelephoneCopy copy;
    EXPECT_EQ(copy.Measure(folder / "source.wav"), CONV_OK);
    EXPECT_EQ(copy.Write(folder / "copy.wav", WAVE_FORMAT_PCM, band), CONV_OK);
    return ReadSoundFile(folder / "copy.wav").samples;
}

TEST(TelephoneBandTest, FlatInTheBandWithoutAShift)
{
    struct Case {
        double hertz;
        double lowDb, highDb;   // the band's gain
    };
    std::vector<Case> cases;
    for (double hertz = 400; hertz <= 3200; hertz += 100) cases.push_back({hertz, -0.5, 0.5});
    for (double hertz : {300.0, 3400.0}) cases.push_back({hertz, -3.5, -2.5});
    for (double hertz : {50.0, 100.0, 200.0, 3700.0, 3900.0}) cases.push_back({hertz, -200, -30});

    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hertz);
        const std::vector<float> tone = Tone(c.hertz, 0.5, kRate, kRate);
        const auto plain = FitTone(Copy(folder, tone, false), c.hertz, kRate, 400);
        const auto banded = FitTone(Copy(folder, tone, true), c.hertz, kRate, 400);
        const double gainDb = 20 * std::log10(banded.amplitude / plain.amplitude);
        EXPECT_GE(gainDb, c.lowDb);
        EXPECT_LE(gainDb, c.highDb);
        if (c.lowDb > -30) {
            // Linear phase with its delay removed: the tone keeps its phase
            // (0.2 ms late would be 0.25 rad even at 200 Hz).
            const double shift = std::remainder(banded.phase - plain.phase, 2 * std::numbers::pi);
            EXPECT_NEAR(shift, 0.0, 0.002);
        }
    }
}

TEST(TelephoneBandTest, AClickStaysOnItsSample)
{
    ScratchFolder folder;
    // A click in the middle, and one near each end: nothing is lost there.
    for (const std::size_t at : {std::size_t{4000}, std::size_t{3}, std::size_t{7990}}) {
        SCOPED_TRACE(at);
        std::vector<float> click(8000, 0.0f);
        click[at] = 0.8f;
        const auto plain = Copy(folder, click, false);
        const auto banded = Copy(folder, click, true);
        ASSERT_EQ(banded.size(), click.size());
        const auto loudest = [](const std::vector<double>& s) {
            return static_cast<std::size_t>(
                std::max_element(s.begin(), s.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
                s.begin());
        };
        EXPECT_EQ(loudest(plain), at);
        EXPECT_EQ(loudest(banded), at);
        // Symmetric about the click, to the dither's step on either side.
        for (std::size_t k = 1; k <= 80 && k <= at && at + k < banded.size(); ++k)
            EXPECT_NEAR(banded[at + k], banded[at - k], 2.0) << k;
    }
}

TEST(TelephoneBandTest, BandLimitedSoundIsLoweredNotClipped)
{
    // A full-scale 400 Hz square wave: its band-limited form overshoots
    // full scale, though the square itself fits.
    std::vector<float> square(8000);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 10) % 2 ? 0.999f : -0.999f;
    ScratchFolder folder;
    WriteSoundFile(folder / "square.wav", kFloatWave, kRate, 1, square);
    TelephoneCopy copy;
    ASSERT_EQ(copy.Measure(folder / "square.wav"), CONV_OK);
    EXPECT_EQ(copy.GainDb(WAVE_FORMAT_PCM, false), 0);
    const double lowering = copy.GainDb(WAVE_FORMAT_PCM, true);
    EXPECT_LT(lowering, -0.5);
    EXPECT_LT(copy.GainDb(WAVE_FORMAT_MULAW, true), lowering);   // mu-law's range ends lower
    // Linear, and linear kept within mu-law's range (whose codes end at 32635).
    for (const int roomFor : {WAVE_FORMAT_PCM, WAVE_FORMAT_MULAW}) {
        SCOPED_TRACE(roomFor);
        ASSERT_EQ(copy.Write(folder / "copy.wav", WAVE_FORMAT_PCM, true, roomFor), CONV_OK);
        const auto result = ReadSoundFile(folder / "copy.wav").samples;
        const auto [low, high] = std::minmax_element(result.begin(), result.end());
        const double ceiling = roomFor == WAVE_FORMAT_MULAW ? 32635 : 32767;
        EXPECT_GT(*low, -ceiling);
        EXPECT_LT(*high, ceiling);
        EXPECT_GT(std::max(-*low, *high), ceiling - 100);
    }
}

}  // namespace
