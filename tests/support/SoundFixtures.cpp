/*
 * Synthesizes tones, writes and reads them through libsndfile, and measures how close a signal is
 * to a pure sine. Samples go out as floats and come back as doubles in 16-bit steps, so a tone
 * written at amplitude 0.5 reads back near 16384. FitTone knows nothing of channels: interleaved
 * stereo has to be split before it is fitted.
 */
#include "tests/support/SoundFixtures.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace test_support {

std::vector<float> Tone(double frequency, double amplitude, int rate, std::size_t frames, int channels)
{
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
        // The frame's value is repeated across its channels: with two channels, frame 3 fills
        // samples 6 and 7.
        for (int c = 0; c < channels; ++c) samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<float>(value);
    }
    return samples;
}

void WriteSoundFile(const std::filesystem::path& path, int format, int rate, int channels,
                    const std::vector<float>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // Integer files take full-scale floats as they are; clipping is the test's business.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The division drops an incomplete last frame: 7 samples on 2 channels give 3 frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error("short write to " + path.string());
}

SoundRead ReadSoundFile(const std::filesystem::path& path)
{
    SoundRead read;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return read;
    read.rate = info.samplerate;
    read.channels = info.channels;
    read.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t frames = sf_readf_double(file, read.samples.data(), info.frames);
    sf_close(file);
    // The header's frame count sized the buffer; cutting it to the frames really decoded keeps
    // undecoded zeros out of the result.
    read.samples.resize(static_cast<std::size_t>(frames * info.channels));
    for (double& s : read.samples) s *= 32768.0;
    return read;
}

ToneFit FitTone(const std::vector<double>& samples, double frequency, int rate, std::size_t skip)
{
    ToneFit fit;
    // When the skipped ends leave no samples between them the fit stays all zero, so a zero
    // residual alone does not prove a match.
    if (samples.size() <= 2 * skip) return fit;
    // Least squares over sine, cosine and a constant.
    double ss = 0, cc = 0, sc = 0, s1 = 0, c1 = 0, n = 0, ys = 0, yc = 0, y1 = 0;
    for (std::size_t i = skip; i + skip < samples.size(); ++i) {
        const double w = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w), y = samples[i];
        ss += s * s; cc += c * c; sc += s * c; s1 += s; c1 += c; n += 1;
        ys += y * s; yc += y * c; y1 += y;
    }
    // Solve the 3x3 normal equations by Cramer's rule.
    const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
    const double r[3] = {ys, yc, y1};
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    // The determinant is zero, and the division below meaningless, unless sine, cosine and
    // constant are independent here: that takes at least three samples and a frequency that is not
    // a multiple of rate / 2.
    const double d = det(m);
    double x[3];
    for (int k = 0; k < 3; ++k) {
        double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? r[i] : m[i][j];
        x[k] = det(mk) / d;
    }
    // a sin w + b cos w equals A sin(w + phase) with A = hypot(a, b) and phase = atan2(b, a): 3
    // and 4 give amplitude 5 and phase 0.927.
    fit.amplitude = std::hypot(x[0], x[1]);
    fit.phase = std::atan2(x[1], x[0]);
    double residual = 0;
    for (std::size_t i = skip; i + skip < samples.size(); ++i) {
        const double w = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        // The fitted constant x[2] is subtracted too, so a steady offset does not count as
        // residual.
        const double e = samples[i] - (x[0] * std::sin(w) + x[1] * std::cos(w) + x[2]);
        residual += e * e;
    }
    fit.residualRms = std::sqrt(residual / n);
    return fit;
}

}  // namespace test_support
