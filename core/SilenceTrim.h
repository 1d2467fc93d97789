#pragma once
// Finding the silence before the first and after the last speech of a
// sound, and cutting it to a margin. Speech is what the active speech level
// measurement calls active, at the threshold that measurement settles on
// (15.9 dB under the sound's own active level), so the decision follows the
// speaker's level: a quiet speaker keeps a quiet first syllable, and noise
// well under the speech is silence. Every cut gets a short fade so that it
// does not click.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

inline constexpr double kDefaultTrimMarginMs = 200.0;
inline constexpr double kTrimFadeMs = 10.0;

// Positions are frames of the sound (a sample of every channel); the
// search hears the channels' average.
struct SilenceTrim {
    double framesPerSecond = 8000;
    std::uint64_t samples = 0;       // frames of the whole sound
    bool hasSpeech = false;          // false: nothing is cut, the range is the whole sound
    std::uint64_t speechBegin = 0;   // first sample of speech
    std::uint64_t speechEnd = 0;     // one past the last sample of speech
    std::uint64_t keepBegin = 0;     // the range to keep: speech and the margin around it
    std::uint64_t keepEnd = 0;
    double leadingSilenceMs = 0;     // the sound before the first speech
    double trailingSilenceMs = 0;    // the sound after the last speech

    std::uint64_t Kept() const { return keepEnd - keepBegin; }
    bool CutsSomething() const { return keepBegin > 0 || keepEnd < samples; }
};

// Samples [at, at + out.size()) of a sound into `out`; false when they
// cannot be had. Asked in order front to back, then back to front.
using SampleSource = std::function<bool(std::uint64_t at, std::span<std::int16_t> out)>;

// Finds the range of a sound of `samples` samples read through `source`,
// with `marginMs` of sound kept before the first and after the last speech
// (less where the sound ends first). Reads it about twice, in pieces; none
// when a read fails.
std::optional<SilenceTrim> FindSilenceTrim(std::uint64_t samples, const SampleSource& source,
                                           double marginMs = kDefaultTrimMarginMs,
                                           double sampleRate = 8000.0);
SilenceTrim FindSilenceTrim(std::span<const std::int16_t> samples, double marginMs = kDefaultTrimMarginMs,
                            double sampleRate = 8000.0);

// The fade each cut gets, in frames: kTrimFadeMs, or half of what is kept
// when that is shorter.
std::uint64_t TrimFadeSamples(const SilenceTrim& trim);
// The gain of the fades at frame `k` of the kept range: 1 outside them.
double TrimFadeGain(const SilenceTrim& trim, std::uint64_t k);

// Fades `kept` (mono: a piece of the kept range starting `offset` frames
// into it) in after a cut at the front and out before a cut at the back.
void ApplyTrimFades(const SilenceTrim& trim, std::uint64_t offset, std::span<std::int16_t> kept);

// A margin as typed: "200", "150ms", "0 ms" (blanks around, any case), in
// milliseconds, at most an hour. The decimal point is '.' whatever the
// locale. False for anything else.
bool ParseTrimMargin(std::string_view text, double& marginMs);
