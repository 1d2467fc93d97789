#pragma once
// Test sounds whose speech level can be worked out by hand: tones and noise
// switched on and off, as 16-bit samples at 8000 Hz.

#include <cstdint>
#include <vector>

namespace test_support {

using Samples = std::vector<std::int16_t>;

inline constexpr double kRate = 8000.0;

// A sine of `amplitude` (in sample units) and `hertz`, for `seconds`.
Samples Sine(double amplitude, double hertz, double seconds);
// Gaussian-like noise of standard deviation `sigma`, for `seconds`; the
// same `seed` gives the same samples.
Samples Noise(double sigma, double seconds, std::uint32_t seed);
Samples Silence(double seconds);
// `times` copies of `on` followed by `off`.
Samples Bursts(const Samples& on, const Samples& off, int times);
// Every sample plus the one of `other` at the same place (as long as both).
Samples Mix(Samples a, const Samples& b);
// Little-endian bytes, as a wave file's data chunk holds them.
std::vector<std::uint8_t> PcmBytes(const Samples& samples);

}  // namespace test_support
