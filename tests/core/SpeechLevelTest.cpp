// The active speech level measurement: signals whose figures follow from the
// method's rules, the per-threshold activity against the rules applied
// literally sample by sample, and the interpolation between thresholds.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/SpeechLevel.h"
#include "tests/support/TestSignals.h"

namespace {

using namespace test_support;

SpeechLevel Measure(const Samples& samples)
{
    SpeechLevelMeter meter;
    meter.Add(samples);
    return meter.Result();
}

// The expected figures were worked out from the rules with the envelope in
// continuous time: a burst of steady envelope E counts as active at
// threshold c from the time the envelope rises to c (1 - e^-u (1 + u) = c/E,
// t = 0.03 s * u) until 0.2 s after it has decayed below c again
// (e^-u (1 + u) = c/E); A_j, C_j and the bisection as the method says.
// A tone of amplitude a has E = 2a/pi and power a^2/2; noise of deviation s
// (twelve uniforms) E = 0.802 s and power s^2.
struct LevelCase {
    std::string name;
    Samples samples;
    double active;      // dBov
    double activity;    // percent
    double longTerm;    // dBov
};

Samples NoiseBursts(double sigma, double on, double off, int times)
{
    Samples out;
    for (int i = 0; i < times; ++i) {
        const Samples burst = Noise(sigma, on, static_cast<std::uint32_t>(i + 1));
        out.insert(out.end(), burst.begin(), burst.end());
        out.resize(out.size() + static_cast<std::size_t>(off * kRate), 0);
    }
    return out;
}

std::vector<LevelCase> LevelCases()
{
    const Samples tone = Sine(10362, 997, 1.0);
    return {
        {"steady tone", Sine(10362, 997, 10.0), -13.00, 99.76, -13.01},
        {"tone bursts 1 s, pauses 1 s", Bursts(tone, Silence(1.0), 10), -14.08, 63.94, -16.02},
        {"tone bursts 0.3 s, pauses 0.7 s", Bursts(Sine(10362, 997, 0.3), Silence(0.7), 10), -15.93, 58.71,
         -18.24},
        {"quiet tone bursts", Bursts(Sine(1000, 997, 1.0), Silence(1.0), 10), -34.39, 63.90, -36.33},
        {"noise bursts 0.5 s, pauses 1 s", NoiseBursts(3000, 0.5, 1.0, 8), -22.67, 51.64, -25.54},
        // Background noise 60 dB down keeps the lowest thresholds active
        // throughout but does not change the figures.
        {"tone bursts over quiet noise", Mix(Bursts(tone, Silence(1.0), 10), Noise(30, 20.0, 3)), -14.08,
         63.94, -16.02},
    };
}

TEST(SpeechLevel, SignalsMeasureAsWorkedOutFromTheRules)
{
    for (const LevelCase& c : LevelCases()) {
        SCOPED_TRACE(c.name);
        const SpeechLevel level = Measure(c.samples);
        ASSERT_TRUE(level.hasSpeech);
        EXPECT_NEAR(level.activeLevel, c.active, 0.1);
        EXPECT_NEAR(100 * level.activity, c.activity, 2.0);
        EXPECT_NEAR(level.longTermLevel, c.longTerm, 0.05);
        EXPECT_EQ(level.samples, c.samples.size());
    }
}

TEST(SpeechLevel, DbovIsRelativeToAFullScaleSquareWave)
{
    Samples square(8000);
    for (std::size_t n = 0; n < square.size(); ++n)
        square[n] = n % 2 ? -32768 : 32767;
    const SpeechLevel level = Measure(square);
    EXPECT_NEAR(level.longTermLevel, 0.0, 0.001);
    EXPECT_NEAR(level.peak, 0.0, 1e-9);
    EXPECT_NEAR(Measure(Sine(32767, 997, 2.0)).longTermLevel, -3.01, 0.01);
    EXPECT_NEAR(Measure(Sine(10362, 997, 2.0)).peak, -10.0, 0.01);
}

TEST(SpeechLevel, NoActiveSpeech)
{
    Samples ticks(40000, 0);   // |x| averages 1/4: the envelope stays below the lowest threshold
    for (std::size_t n = 0; n < ticks.size(); n += 4)
        ticks[n] = 1;
    const struct {
        std::string name;
        Samples samples;
    } cases[] = {
        {"nothing", {}},
        {"digital silence", Silence(5.0)},
        {"below the lowest threshold", ticks},
        // Active at the lowest threshold with less than the margin above it.
        {"too quiet to tell", Sine(3, 997, 5.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpeechLevel level = Measure(c.samples);
        EXPECT_FALSE(level.hasSpeech);
        EXPECT_EQ(level.activity, 0.0);
    }
    const SpeechLevel silence = Measure(Silence(1.0));
    EXPECT_TRUE(std::isinf(silence.longTermLevel) && silence.longTermLevel < 0);
    EXPECT_TRUE(std::isinf(silence.peak) && silence.peak < 0);
    EXPECT_EQ(silence.maxMagnitude, 0);
}

// The hangover rule applied literally: a counter per threshold, reset when
// the envelope stands at or above it, counting up to 0.2 s otherwise.
std::vector<std::uint64_t> LiteralActivity(const Samples& samples)
{
    const double g = std::exp(-1.0 / (0.03 * kRate));
    const int hangover = 1600;
    std::vector<int> hang(15, hangover);
    std::vector<std::uint64_t> active(15, 0);
    double q = 0;
    double p = 0;
    for (const std::int16_t x : samples) {
        q = g * q + (1 - g) * std::fabs(x / 32768.0);
        p = g * p + (1 - g) * q;
        for (int j = 0; j < 15; ++j) {
            if (p >= std::pow(2.0, j - 15)) {
                ++active[j];
                hang[j] = 0;
            } else if (hang[j] < hangover) {
                ++active[j];
                ++hang[j];
            }
        }
    }
    return active;
}

TEST(SpeechLevel, ActivityFollowsTheHangoverRuleInPiecesOfAnySize)
{
    // Stretches of noise at every level and pauses around the hangover's
    // length, so that runs end, restart just inside and just outside it.
    std::mt19937 random(21);
    Samples signal;
    while (signal.size() < 600000) {
        const auto length = std::uniform_int_distribution<std::size_t>(1, 4000)(random);
        const double sigma = std::pow(2.0, std::uniform_real_distribution<double>(-1, 14)(random));
        const Samples part = random() % 3 == 0 ? Silence(0) : Noise(sigma, length / kRate, random());
        signal.insert(signal.end(), part.begin(), part.end());
        signal.resize(signal.size() + std::uniform_int_distribution<std::size_t>(1500, 2100)(random) *
                                          (random() % 2),
                      0);
    }
    const std::vector<std::uint64_t> expected = LiteralActivity(signal);

    SpeechLevelMeter meter;
    std::size_t done = 0;
    while (done < signal.size()) {
        const std::size_t n =
            std::min(signal.size() - done, std::uniform_int_distribution<std::size_t>(0, 3000)(random));
        meter.Add({signal.data() + done, n});
        done += n;
        // Reading the figures on the way changes nothing.
        if (random() % 16 == 0)
            (void)meter.Result();
    }
    for (int j = 0; j < 15; ++j)
        EXPECT_EQ(meter.ActiveSamples(j), expected[static_cast<std::size_t>(j)]) << "threshold " << j;
    EXPECT_GT(expected[0], expected[14]);
}

TEST(SpeechLevel, InterpolationBisectsUntilWithinHalfADecibel)
{
    const struct {
        std::string name;
        double upperA, lowerA, upperC, lowerC;
        double expected;
    } cases[] = {
        // A - C - M: 4 dB at the lower end, -1.6 dB at the upper; the middle
        // misses by 1.2 dB, the next point (three quarters up) by -0.2 dB.
        // An exact interpolation would give -21.14.
        {"bisected", -20.0, -24.0, -34.3, -43.9, -21.0},
        {"upper end within the tolerance", -20.0, -24.0, -35.6, -43.9, -20.0},
        {"lower end within the tolerance", -20.0, -24.0, -34.3, -40.2, -24.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(InterpolateActiveLevel(c.upperA, c.lowerA, c.upperC, c.lowerC, 15.9, 0.5), c.expected,
                    1e-9);
    }
}

}  // namespace
