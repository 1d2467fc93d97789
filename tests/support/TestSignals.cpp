/*
 * Builds repeatable 16-bit test signals and turns them into bytes. Lengths in seconds become
 * sample counts through kRate, and computed values are rounded and limited to the 16-bit range, so
 * loud signals and sums flatten at the limits instead of wrapping: 40000 becomes 32767.
 */
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace test_support {

namespace {

std::int16_t Clamp(double x)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

std::size_t Count(double seconds)
{
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

}  // namespace

Samples Sine(double amplitude, double hertz, double seconds)
{
    Samples out(Count(seconds));
    for (std::size_t n = 0; n < out.size(); ++n)
        out[n] = Clamp(amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(n) / kRate));
    return out;
}

Samples Noise(double sigma, double seconds, std::uint32_t seed)
{
    // Twelve uniform numbers from a fixed generator, so that every library
    // gives the same noise.
    std::uint32_t state = seed;
    const auto uniform = [&state] {
        // Unsigned arithmetic wraps modulo 2^32, which is part of the generator. The upper 24 bits
        // divided by 2^24 give a value from 0 up to but not including 1.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    Samples out(Count(seconds));
    for (auto& sample : out) {
        // Twelve such numbers have mean 6 and variance 1, so starting at -6 gives a nearly normal
        // value around 0, never beyond 6 sigma.
        double sum = -6.0;
        for (int i = 0; i < 12; ++i)
            sum += uniform();
        sample = Clamp(sigma * sum);
    }
    return out;
}

Samples Silence(double seconds)
{
    return Samples(Count(seconds), 0);
}

Samples Bursts(const Samples& on, const Samples& off, int times)
{
    Samples out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), on.begin(), on.end());
        out.insert(out.end(), off.begin(), off.end());
    }
    return out;
}

Samples Mix(Samples a, const Samples& b)
{
    // The result keeps the length of `a`; samples past the end of `b` stay unchanged.
    for (std::size_t n = 0; n < std::min(a.size(), b.size()); ++n)
        a[n] = Clamp(static_cast<double>(a[n]) + b[n]);
    return a;
}

std::vector<std::uint8_t> PcmBytes(const Samples& samples)
{
    std::vector<std::uint8_t> out;
    out.reserve(2 * samples.size());
    for (const std::int16_t s : samples) {
        // Low byte first: -2 is 0xFFFE and becomes FE, FF.
        out.push_back(static_cast<std::uint8_t>(s));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return out;
}

}  // namespace test_support
