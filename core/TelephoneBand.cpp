#include "core/TelephoneBand.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kRate = 8000.0;
// The ideal band's edges lie a little outside 300 and 3400 Hz, so that the
// window's transition puts -3 dB at those two.
constexpr double kLowEdge = 280.0;
constexpr double kHighEdge = 3420.0;
constexpr double kKaiserBeta = 6.0;   // about 65 dB down in the stop bands

// An ideal low pass at `edge` (its impulse response at n).
double LowPass(double edge, int n)
{
    const double w = 2 * edge / kRate;
    return n == 0 ? w : std::sin(std::numbers::pi * w * n) / (std::numbers::pi * n);
}

// The taps are worked out once for the whole process: the Bessel function
// goes through lgamma, which writes the global signgam, so filters made on
// several threads at once must not each compute them.
const std::array<float, TelephoneBand::kLength>& BandTaps()
{
    static const std::array<float, TelephoneBand::kLength> taps = [] {
        std::array<float, TelephoneBand::kLength> t{};
        constexpr int half = static_cast<int>(TelephoneBand::kHalfLength);
        const double norm = std::cyl_bessel_i(0.0, kKaiserBeta);
        for (int n = -half; n <= half; ++n) {
            const double r = static_cast<double>(n) / half;
            const double window = std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1 - r * r)) / norm;
            t[static_cast<std::size_t>(n + half)] =
                static_cast<float>((LowPass(kHighEdge, n) - LowPass(kLowEdge, n)) * window);
        }
        return t;
    }();
    return taps;
}

}  // namespace

TelephoneBand::TelephoneBand() : m_taps(BandTaps()) {}

void TelephoneBand::Filter(const float* in, std::size_t count, float* out) const
{
    // The taps are symmetric: each pair of samples the same distance from
    // the centre shares one multiplication. Tap by tap over the whole piece,
    // so the compiler can vectorise the inner loop.
    const float centre = m_taps[kHalfLength];
    for (std::size_t i = 0; i < count; ++i)
        out[i] = centre * in[i + kHalfLength];
    for (std::size_t k = 0; k < kHalfLength; ++k) {
        const float tap = m_taps[k];
        const float* early = in + k;
        const float* late = in + 2 * kHalfLength - k;
        for (std::size_t i = 0; i < count; ++i)
            out[i] += tap * (early[i] + late[i]);
    }
}

double TelephoneBand::Gain(double hertz) const
{
    // Symmetric taps around the centre: the response is real.
    double sum = m_taps[kHalfLength];
    for (std::size_t k = 0; k < kHalfLength; ++k)
        sum += 2 * m_taps[k] * std::cos(2 * std::numbers::pi * hertz / kRate * static_cast<double>(kHalfLength - k));
    return std::fabs(sum);
}
