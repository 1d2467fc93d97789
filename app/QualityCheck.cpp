/*
 * Compares the measured figures of a source with the limits from the command line and words every
 * one found broken. BrokenLimits goes from coding, rate and channels on to level, peak, silence
 * and length, and collects the failures instead of stopping at the first. A limit that was not
 * given is skipped, and a figure equal to its limit passes. CheckNeedsSilence tells whether the
 * silence figures will be looked at.
 */
#include "app/QualityCheck.h"

#include <cmath>
#include <cstdio>

#include "core/SoundFiles.h"

namespace {

constexpr std::uint32_t kExpectedRate = 8000;

// The format may use fewer than three numbers, since printf ignores surplus arguments, but each
// conversion in it must take a double.
std::string Printed(const char* format, double a, double b, double c)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Null for a coding without a name here; the caller then prints the coding as it was measured.
const char* CodingName(const std::string& coding)
{
    if (coding == "pcm")
        return "linear PCM";
    if (coding == "alaw")
        return "A-law";
    if (coding == "ulaw")
        return "mu-law";
    return nullptr;
}

// Any tag but the two laws counts as PCM, so the caller rules out 0 (nothing expected) first. The
// result is one that CodingName knows, so the expected name is not null.
std::string CodingOfTag(int tag)
{
    return tag == WAVE_FORMAT_ALAW ? "alaw" : tag == WAVE_FORMAT_MULAW ? "ulaw" : "pcm";
}

}  // namespace

bool CheckNeedsSilence(const CPelorandCommandLineInfo& info)
{
    return info.m_silenceMax.has_value();
}

std::vector<std::string> BrokenLimits(const CPelorandCommandLineInfo& info, const FileOutcome& measured)
{
    std::vector<std::string> broken;
    if (info.m_expectTag != 0) {
        const std::string wanted = CodingOfTag(info.m_expectTag);
        if (measured.coding != wanted) {
            const char* name = CodingName(measured.coding);
            broken.push_back("coding " + (name ? std::string(name) : measured.coding) + ", expected " +
                             CodingName(wanted));
        }
        if (measured.rate != kExpectedRate)
            broken.push_back("rate " + std::to_string(measured.rate) + " Hz, expected " +
                             std::to_string(kExpectedRate) + " Hz");
        if (measured.channels != 1)
            broken.push_back(std::to_string(measured.channels) + " channels, expected mono");
    }
    // Without a measured level the check ends here, with only the coding, rate and channel
    // findings.
    if (!measured.level)
        return broken;
    const SpeechLevel& level = *measured.level;
    // With a range of -28 to -24, a level of -30.5 is reported as 2.50 dB below -28.00. A source
    // without active speech breaks any range, as its level means nothing.
    if (info.m_levelLow && info.m_levelHigh) {
        const double low = *info.m_levelLow, high = *info.m_levelHigh;
        if (!level.hasSpeech)
            broken.push_back(Printed("no active speech, expected a level of %.2f to %.2f dBov", low, high, 0));
        else if (level.activeLevel < low)
            broken.push_back(Printed("active speech level %.2f dBov is %.2f dB below %.2f dBov", level.activeLevel,
                                     low - level.activeLevel, low));
        else if (level.activeLevel > high)
            broken.push_back(Printed("active speech level %.2f dBov is %.2f dB above %.2f dBov", level.activeLevel,
                                     level.activeLevel - high, high));
    }
    if (info.m_peakMax && std::isfinite(level.peak) && level.peak > *info.m_peakMax)
        broken.push_back(Printed("peak %.2f dBov is %.2f dB above %.2f dBov", level.peak,
                                 level.peak - *info.m_peakMax, *info.m_peakMax));
    if (info.m_silenceMax) {
        const double most = *info.m_silenceMax;
        // A silence that was not measured breaks nothing. With a limit of 200, a measured 350 ms
        // is reported as 150 ms over.
        const auto silence = [&](const char* which, const std::optional<double>& ms) {
            if (ms && *ms > most)
                broken.push_back(std::string(which) +
                                 Printed(" silence %.0f ms is %.0f ms over %.0f ms", *ms, *ms - most, most));
        };
        silence("leading", measured.leadingSilenceMs);
        silence("trailing", measured.trailingSilenceMs);
    }
    if (info.m_lengthMax) {
        // A missing duration counts as 0 s, which is within any limit of zero or more.
        const double seconds = measured.durationSeconds.value_or(0);
        if (seconds > *info.m_lengthMax)
            broken.push_back(Printed("length %.2f s is %.2f s over %.2f s", seconds, seconds - *info.m_lengthMax,
                                     *info.m_lengthMax));
    }
    return broken;
}
