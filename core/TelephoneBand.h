#pragma once
// The telephone band, 300-3400 Hz at 8000 Hz (-3 dB at both edges, flat
// within 0.01 dB from 400 to 3200 Hz, 40 dB down at 200 Hz): a linear-phase
// FIR filter, a Kaiser-windowed sinc. It is applied centred on each sample,
// so its delay never reaches the result: a band-limited sound stands where
// its source stands, to the sample.

#include <array>
#include <cstddef>

class TelephoneBand {
public:
    static constexpr std::size_t kHalfLength = 80;   // taps on each side of the centre
    static constexpr std::size_t kLength = 2 * kHalfLength + 1;

    TelephoneBand();

    // out[i] = the sum over k of tap[k] * in[i + k], for i < count: `in`
    // holds count + 2 * kHalfLength samples, from kHalfLength before the
    // sample of out[0] to kHalfLength after that of out[count - 1].
    void Filter(const float* in, std::size_t count, float* out) const;
    // The filter's gain at `hertz` (its phase is linear, its delay removed).
    double Gain(double hertz) const;
    const std::array<float, kLength>& Taps() const { return m_taps; }

private:
    std::array<float, kLength> m_taps;
};
