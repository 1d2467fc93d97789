#pragma once
// Sound files of every kind libsndfile writes, made in the test, and the
// measures the quality tests take of what the program wrote.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace test_support {

// `frames` frames of amplitude * sin(2 pi f t), the same on every channel
// (interleaved).
std::vector<float> Tone(double frequency, double amplitude, int rate, std::size_t frames, int channels = 1);
// Writes interleaved samples in libsndfile's `format` (major | subtype).
void WriteSoundFile(const std::filesystem::path& path, int format, int rate, int channels,
                    const std::vector<float>& samples);

struct SoundRead {
    int rate = 0;
    int channels = 0;
    std::vector<double> samples;   // interleaved, in 16-bit steps (full scale 32768)
};
// The whole file as libsndfile decodes it; empty samples when it cannot.
SoundRead ReadSoundFile(const std::filesystem::path& path);

// The sine at `frequency` that best fits `samples` (skipping `skip` samples
// at each end), and what is left over.
struct ToneFit {
    double amplitude = 0;
    double phase = 0;   // radians: the sine is amplitude * sin(2 pi f n / rate + phase)
    double residualRms = 0;
};
ToneFit FitTone(const std::vector<double>& samples, double frequency, int rate, std::size_t skip);

}  // namespace test_support
