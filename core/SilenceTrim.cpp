// The envelope is the speech level measurement's own: |x| through two
// cascaded first-order smoothers of 0.03 s. Run forward, it lags the sound,
// so it stays above the threshold for a while after the speech has ended;
// the last speech is therefore the last sample at or above the threshold
// that the envelope counts as active, not where the envelope falls. The
// first speech is found the same way with the envelope run backward.

#include "core/SilenceTrim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "core/SpeechLevel.h"
#include "core/TextCase.h"

namespace {

constexpr double kTimeConstant = 0.03;   // s, as the level measurement's
constexpr double kMargin = 15.9;         // dB between active level and threshold
constexpr double kFullScale = 32768.0;
constexpr std::size_t kPiece = 32 * 1024;
constexpr double kLongestMargin = 3600.0 * 1000.0;   // ms

// How far back from the first forward crossing the backward envelope can
// still be moved by what lies after it: after 0.5 s (about 17 time
// constants) the smoothers have forgotten it.
constexpr double kBackwardLead = 0.5;   // s

struct Envelope {
    double g;
    double h;
    double q = 0;
    double p = 0;

    explicit Envelope(double sampleRate) : g(std::exp(-1.0 / (kTimeConstant * sampleRate))), h(1.0 - g) {}
    double operator()(int magnitude)
    {
        q = g * q + h * magnitude;
        p = g * p + h * q;
        return p;
    }
};

std::uint64_t Samples(double ms, double sampleRate)
{
    return ms <= 0 ? 0 : static_cast<std::uint64_t>(std::llround(ms * sampleRate / 1000.0));
}

double Milliseconds(std::uint64_t samples, double sampleRate)
{
    return static_cast<double>(samples) * 1000.0 / sampleRate;
}

}  // namespace

std::optional<SilenceTrim> FindSilenceTrim(std::uint64_t samples, const SampleSource& source, double marginMs,
                                           double sampleRate)
{
    SilenceTrim trim;
    trim.framesPerSecond = sampleRate;
    trim.samples = samples;
    trim.keepEnd = samples;
    trim.speechEnd = samples;
    std::vector<std::int16_t> piece(kPiece);
    const auto read = [&](std::uint64_t at, std::size_t n) { return source(at, {piece.data(), n}); };

    SpeechLevelMeter meter(sampleRate);
    for (std::uint64_t at = 0; at < samples;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, samples - at));
        if (!read(at, n))
            return std::nullopt;
        meter.Add({piece.data(), n});
        at += n;
    }
    const SpeechLevel level = meter.Result();
    if (!level.hasSpeech) {
        trim.speechEnd = 0;
        trim.leadingSilenceMs = Milliseconds(samples, sampleRate);
        return trim;
    }
    const double threshold = kFullScale * std::pow(10.0, (level.activeLevel - kMargin) / 20.0);

    // Forward: the last loud sample the envelope counts as active, and
    // where the envelope first got there (the backward search starts there).
    Envelope forward(sampleRate);
    std::uint64_t lastLoud = 0;
    bool active = false;
    std::uint64_t end = 0;
    std::uint64_t firstActive = samples;
    for (std::uint64_t at = 0; at < samples;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, samples - at));
        if (!read(at, n))
            return std::nullopt;
        for (std::size_t i = 0; i < n; ++i) {
            const int magnitude = std::abs(static_cast<int>(piece[i]));
            if (magnitude >= threshold)
                lastLoud = at + i;
            if (forward(magnitude) >= threshold) {
                if (!active)
                    firstActive = std::min(firstActive, at + i);
                active = true;
                end = lastLoud + 1;
            }
        }
        at += n;
    }
    if (!active) {   // cannot be: the measurement found speech at a lower threshold
        trim.hasSpeech = false;
        trim.speechEnd = 0;
        trim.leadingSilenceMs = Milliseconds(samples, sampleRate);
        return trim;
    }

    // Backward from a little after the envelope first rose.
    Envelope backward(sampleRate);
    const std::uint64_t from = std::min(samples, firstActive + Samples(kBackwardLead * 1000.0, sampleRate));
    std::uint64_t firstLoud = from;
    std::uint64_t begin = firstActive;
    for (std::uint64_t top = from; top > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, top));
        const std::uint64_t at = top - n;
        if (!read(at, n))
            return std::nullopt;
        for (std::size_t i = n; i-- > 0;) {
            const int magnitude = std::abs(static_cast<int>(piece[i]));
            if (magnitude >= threshold)
                firstLoud = at + i;
            if (backward(magnitude) >= threshold)
                begin = std::min(begin, firstLoud);
        }
        top = at;
    }

    const std::uint64_t margin = Samples(marginMs, sampleRate);
    trim.hasSpeech = true;
    trim.speechBegin = begin;
    trim.speechEnd = std::max(end, begin + 1);
    trim.keepBegin = begin > margin ? begin - margin : 0;
    trim.keepEnd = std::min(samples, trim.speechEnd + margin);
    trim.leadingSilenceMs = Milliseconds(trim.speechBegin, sampleRate);
    trim.trailingSilenceMs = Milliseconds(samples - trim.speechEnd, sampleRate);
    return trim;
}

SilenceTrim FindSilenceTrim(std::span<const std::int16_t> samples, double marginMs, double sampleRate)
{
    const SampleSource source = [samples](std::uint64_t at, std::span<std::int16_t> out) {
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
        return true;
    };
    return *FindSilenceTrim(samples.size(), source, marginMs, sampleRate);
}

std::uint64_t TrimFadeSamples(const SilenceTrim& trim)
{
    return std::min(Samples(kTrimFadeMs, trim.framesPerSecond), trim.Kept() / 2);
}

double TrimFadeGain(const SilenceTrim& trim, std::uint64_t k)
{
    const std::uint64_t fade = TrimFadeSamples(trim);
    const std::uint64_t length = trim.Kept();
    // A raised cosine from 0 to 1 over the fade: no corner at either end.
    const auto rise = [fade](std::uint64_t step) {
        return 0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(step) + 0.5) / static_cast<double>(fade));
    };
    double gain = 1.0;
    if (trim.keepBegin > 0 && k < fade)
        gain *= rise(k);
    if (trim.keepEnd < trim.samples && k + fade >= length && k < length)
        gain *= rise(length - 1 - k);
    return gain;
}

void ApplyTrimFades(const SilenceTrim& trim, std::uint64_t offset, std::span<std::int16_t> kept)
{
    const std::uint64_t fade = TrimFadeSamples(trim);
    if (fade == 0)
        return;
    const std::uint64_t length = trim.Kept();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::uint64_t k = offset + i;
        if (k < fade || k + fade >= length)
            kept[i] = static_cast<std::int16_t>(std::lrint(kept[i] * TrimFadeGain(trim, k)));
    }
}

bool ParseTrimMargin(std::string_view text, double& marginMs)
{
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::string lower = LowerCase(text);
    std::string_view number = lower;
    const auto strip = [&] {
        const auto first = number.find_first_not_of(blanks);
        number = first == std::string_view::npos ? std::string_view() : number.substr(first, number.find_last_not_of(blanks) - first + 1);
    };
    strip();
    if (number.ends_with("ms")) {
        number.remove_suffix(2);
        strip();
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !(value >= 0) ||
        value > kLongestMargin)
        return false;
    marginMs = value;
    return true;
}
