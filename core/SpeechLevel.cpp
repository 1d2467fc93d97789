// ITU-T P.56 method B. The envelope is |x| through two cascaded first-order
// smoothers (time constant 0.03 s); a sample is active for a threshold when
// the envelope stands at or above it, or stood there less than the 0.2 s
// hangover ago. The fifteen thresholds lie a factor of 2 apart, from 2^-15 to
// 0.5 of full scale, which in sample units is 1, 2, 4 ... 16384. Because they
// nest, only the thresholds the envelope crosses at a sample need work, so
// the cost per sample does not grow with their number.

#include "core/SpeechLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kTimeConstant = 0.03;   // s
constexpr double kHangoverTime = 0.2;    // s
constexpr double kMargin = 15.9;         // dB
constexpr double kTolerance = 0.5;       // dB, of the interpolation
constexpr double kFullScale = 32768.0;

// Threshold j in sample units, and one more that nothing reaches.
constexpr auto kThresholdInSamples = [] {
    std::array<double, SpeechLevelMeter::kThresholds + 1> c{};
    for (int j = 0; j < SpeechLevelMeter::kThresholds; ++j)
        c[static_cast<std::size_t>(j)] = static_cast<double>(1 << j);
    c.back() = std::numeric_limits<double>::infinity();
    return c;
}();

constexpr double ThresholdInSamples(int j)
{
    return kThresholdInSamples[static_cast<std::size_t>(j)];
}

double ThresholdDb(int j)
{
    return 20.0 * std::log10(ThresholdInSamples(j) / kFullScale);
}

}  // namespace

SpeechLevelMeter::SpeechLevelMeter(double sampleRate)
    : m_g(std::exp(-1.0 / (kTimeConstant * sampleRate))),
      m_hangover(static_cast<std::uint64_t>(std::floor(kHangoverTime * sampleRate + 0.5)))
{
}

void SpeechLevelMeter::Add(std::span<const std::int16_t> samples) noexcept
{
    const double g = m_g;
    const double h = 1.0 - m_g;
    double q = m_q;
    double p = m_p;
    int above = m_above;
    std::uint64_t n = m_n;
    std::uint64_t sumSquares = 0;
    int maxMagnitude = m_maxMagnitude;
    for (const std::int16_t sample : samples) {
        const int magnitude = std::abs(static_cast<int>(sample));
        sumSquares += static_cast<std::uint64_t>(magnitude * magnitude);
        if (magnitude > maxMagnitude)
            maxMagnitude = magnitude;
        q = g * q + h * magnitude;
        p = g * p + h * q;
        if (p >= ThresholdInSamples(above)) {
            do {
                Run& run = m_runs[above];
                // Back within the hangover, the run goes on; else a new one.
                if (!run.open || n >= run.end) {
                    run.counted += run.end - run.start;
                    run.start = n;
                    run.open = true;
                }
            } while (p >= ThresholdInSamples(++above));
        } else {
            while (above > 0 && p < ThresholdInSamples(above - 1))
                m_runs[--above].end = n + m_hangover;   // last stood there at n - 1
        }
        ++n;
    }
    m_q = q;
    m_p = p;
    m_above = above;
    m_n = n;
    m_sumSquares += sumSquares;
    m_maxMagnitude = maxMagnitude;
}

double InterpolateActiveLevel(double upperA, double lowerA, double upperC, double lowerC,
                              double margin, double tolerance)
{
    const auto miss = [margin](double a, double c) { return a - c - margin; };
    if (std::fabs(miss(upperA, upperC)) <= tolerance)
        return upperA;
    if (std::fabs(miss(lowerA, lowerC)) <= tolerance)
        return lowerA;
    // The lower end lies above the margin, the upper end below it.
    double midA = (upperA + lowerA) / 2;
    double midC = (upperC + lowerC) / 2;
    for (int step = 1; std::fabs(miss(midA, midC)) > tolerance; ++step) {
        if (step > 20)
            tolerance *= 1.1;
        if (miss(midA, midC) > 0) {
            lowerA = midA;
            lowerC = midC;
        } else {
            upperA = midA;
            upperC = midC;
        }
        midA = (upperA + lowerA) / 2;
        midC = (upperC + lowerC) / 2;
    }
    return midA;
}

std::uint64_t SpeechLevelMeter::ActiveSamples(int j) const
{
    const Run& run = m_runs[j];
    if (j < m_above)
        return run.counted + (m_n - run.start);
    return run.counted + (run.open ? std::min(run.end, m_n) - run.start : 0);
}

SpeechLevel SpeechLevelMeter::Result() const
{
    SpeechLevel level;
    level.samples = m_n;
    level.maxMagnitude = m_maxMagnitude;
    const double energy = static_cast<double>(m_sumSquares) / (kFullScale * kFullScale);
    const auto dB = [](double power) {
        return power > 0 ? 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
    };
    level.longTermLevel = m_n ? dB(energy / static_cast<double>(m_n)) : dB(0);
    level.peak = 2 * dB(m_maxMagnitude / kFullScale);

    double lowerA = 0;
    double lowerC = 0;
    for (int j = 0; j < kThresholds; ++j) {
        const std::uint64_t active = ActiveSamples(j);
        if (active == 0)
            return level;   // the envelope never got this far without crossing the margin
        const double a = dB(energy / static_cast<double>(active));
        const double c = ThresholdDb(j);
        if (a - c <= kMargin) {
            if (j == 0 && a - c < kMargin)
                return level;   // active even at the lowest threshold: too quiet to tell
            level.activeLevel =
                j == 0 ? a : InterpolateActiveLevel(a, lowerA, c, lowerC, kMargin, kTolerance);
            level.activity = std::pow(10.0, (level.longTermLevel - level.activeLevel) / 10.0);
            level.hasSpeech = true;
            return level;
        }
        lowerA = a;
        lowerC = c;
    }
    return level;
}
