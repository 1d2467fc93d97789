#pragma once
// Active speech level (ITU-T P.56, method B) of 16-bit sound: the energy
// averaged over the samples where speech is active, in dBov (0 dBov is the
// RMS of a full-scale square wave). Streams in constant memory: feed the
// samples in pieces of any size, read the figures at any time.

#include <cstdint>
#include <span>

struct SpeechLevel {
    std::uint64_t samples = 0;
    bool hasSpeech = false;     // false: silence, or too little to measure
    double activeLevel = 0;     // dBov, only when hasSpeech
    double activity = 0;        // 0..1 (0 without speech)
    double longTermLevel = 0;   // dBov over every sample; -inf for digital silence
    double peak = 0;            // dBov of the largest magnitude; -inf for digital silence
    int maxMagnitude = 0;       // largest |sample|, 0..32768
};

class SpeechLevelMeter {
public:
    static constexpr int kThresholds = 15;

    explicit SpeechLevelMeter(double sampleRate = 8000.0);

    void Add(std::span<const std::int16_t> samples) noexcept;
    SpeechLevel Result() const;
    // Samples so far that count as active at threshold j (0..14).
    std::uint64_t ActiveSamples(int j) const;

private:
    // Samples counted active at threshold j are the union of runs
    // [start, end): each run starts where the envelope reaches the threshold
    // and ends the hangover after it last stood there.
    struct Run {
        std::uint64_t counted = 0;   // active samples of the runs already closed
        std::uint64_t start = 0;
        std::uint64_t end = 0;       // only while the envelope is below
        bool open = false;           // some run was started
    };

    double m_g;
    std::uint64_t m_hangover;
    double m_q = 0;
    double m_p = 0;
    std::uint64_t m_n = 0;
    std::uint64_t m_sumSquares = 0;   // exact: 2^30 a sample at most
    int m_maxMagnitude = 0;
    int m_above = 0;                  // thresholds at or below the envelope now
    Run m_runs[kThresholds];
};

// The active level of a straight-line interpolation between two thresholds
// (levels A and C in dB) where A - C crosses `margin`, found by bisection
// with the given tolerance as the measurement does it.
double InterpolateActiveLevel(double upperA, double lowerA, double upperC, double lowerC,
                              double margin, double tolerance);
