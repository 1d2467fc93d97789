// Measuring and normalizing wave files. The sound is read in pieces and
// decoded to samples; normalizing reads it a few times (to measure, to
// measure the scaled and coded result, to write it) rather than hold it.

#include "core/SpeechLevelFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "core/ConversionGuard.h"
#include "core/ConvertErrorTexts.h"
#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/PosixIo.h"
#include "core/ReplacementFile.h"
#include "core/ResultAccess.h"
#include "core/SoundFiles.h"
#include "core/TextCase.h"
#include "core/WaveIo.h"
#include "core/WaveSampleReader.h"

namespace {

// Measures the active speech level of a wave file and rewrites a wave file at another level. A
// reader hands over decoded 16-bit pieces, which go to a level meter or, scaled and coded, to a
// work file. Normalizing measures the source, derives a gain from that, tries the gain on the
// coded sound and only then writes, so the source is read at least three times. Headroom comes
// from the source's largest magnitude, and a request beyond it ends before the target is touched.
// Result codes also decide whether a failure is noted against the source or the target.
constexpr std::size_t kPieceSamples = WaveSampleReader::kPieceSamples;
// A result measured this close to the wanted level is not corrected; else
// at most so many times.
constexpr double kCloseEnough = 0.02;   // dB
constexpr int kCorrections = 3;
// The positive limit serves both signs: a source peak of -32768 is scaled to -32767 at the highest
// gain, and a positive peak never needs 32768.
constexpr double kLargestSample = 32767.0;

bool IsKnownTag(int tag)
{
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW;
}

std::size_t BytesPerSample(int tag)
{
    return tag == WAVE_FORMAT_PCM ? 2 : 1;
}

using SoundReader = WaveSampleReader;

// Rounds to the nearest step before narrowing. The gains used here put the largest magnitude at
// 32767 at most, so the clamp is only a backstop against the cast wrapping a loud sample to the
// opposite sign.
std::int16_t Scale(std::int16_t x, double gain)
{
    const long y = std::lrint(x * gain);
    return static_cast<std::int16_t>(std::clamp<long>(y, -32768, 32767));
}

// The sample as it comes back after coding with `tag`.
std::int16_t ThroughCoding(std::int16_t x, int tag)
{
    switch (tag) {
        case WAVE_FORMAT_ALAW: return ALawToLinear(LinearToALaw(x));
        case WAVE_FORMAT_MULAW: return MuLawToLinear(LinearToMuLaw(x));
        default: return x;
    }
}

// What the result of `gain` and coding `tag` would measure.
bool MeasureScaled(const SoundReader& reader, double gain, int tag, SpeechLevel& out)
{
    SpeechLevelMeter meter;
    // One buffer serves the whole pass, which relies on no piece being longer than kPieceSamples.
    std::vector<std::int16_t> scaled(kPieceSamples);
    const bool read = reader.ForEachPiece([&](std::span<const std::int16_t> piece) {
        for (std::size_t i = 0; i < piece.size(); ++i)
            scaled[i] = ThroughCoding(Scale(piece[i], gain), tag);
        meter.Add({scaled.data(), piece.size()});
    });
    out = meter.Result();
    return read;
}

// The complete wave file of the scaled sound, coded as `tag`, into `fd`.
int WriteScaled(const SoundReader& reader, double gain, int tag, int fd)
{
    const std::uint64_t dataSize = reader.Count() * BytesPerSample(tag);
    std::vector<std::uint8_t> bytes(kPieceSamples * BytesPerSample(tag));
    // The samples start right behind the space left for the header, which is filled in after them.
    std::uint64_t offset = waveio::HeaderSizeFor(dataSize);
    bool written = true;
    const bool read = reader.ForEachPiece([&](std::span<const std::int16_t> piece) {
        std::size_t n = 0;
        for (const std::int16_t x : piece) {
            const std::int16_t y = Scale(x, gain);
            switch (tag) {
                case WAVE_FORMAT_ALAW: bytes[n++] = LinearToALaw(y); break;
                case WAVE_FORMAT_MULAW: bytes[n++] = LinearToMuLaw(y); break;
                default:
                    // Low byte first, as wave files store PCM: -2 is 0xFFFE and becomes FE FF.
                    bytes[n++] = static_cast<std::uint8_t>(y);
                    bytes[n++] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(y) >> 8);
            }
        }
        written = written && posixio::WriteAllAt(fd, bytes.data(), n, offset);
        offset += n;
    });
    // A failed read is returned ahead of a failed write, and with a different code, because
    // Normalize tells by the code which of the two files to name.
    if (!read)
        return CONV_NO_MEMORY;
    const auto header = waveio::MakeWaveHeader(tag, dataSize);
    if (!written || !posixio::WriteAllAt(fd, header.data(), header.size(), 0))
        return CONV_FILE_IO;
    const std::uint8_t pad = 0;
    // RIFF chunks are padded to an even length. 8001 A-law samples make 8001 data bytes and one
    // pad byte, which dataSize does not include; offset stands just past the data by now.
    if (dataSize % 2 == 1 && !posixio::WriteAllAt(fd, &pad, 1, offset))
        return CONV_FILE_IO;
    return CONV_OK;
}

// The gain that brings the source to the request, measured on the coded
// result; CONV_OK or one of the level codes.
int ChooseGain(const SoundReader& reader, int tag, const NormalizeRequest& request, NormalizeResult& out)
{
    // The peak must not be zero; Normalize has already returned for a sound without speech. A peak
    // of 8192 allows a gain of about 4.
    const double highestGain = kLargestSample / out.before.maxMagnitude;
    out.highestLevel = HighestLevel(out.before);
    if (request.highest) {
        // No correction follows here, since a larger gain would clip and a smaller one would not
        // be the highest.
        out.gain = highestGain;
        return MeasureScaled(reader, out.gain, tag, out.after) ? CONV_OK : CONV_NO_MEMORY;
    }
    // Decibels to an amplitude factor: from -32 to -26 dBov is 6 dB, a gain of about 1.995.
    out.gain = std::pow(10.0, (request.level - out.before.activeLevel) / 20.0);
    // The slack absorbs rounding in the trip through log10 and pow, so that asking for exactly
    // highestLevel is not refused.
    if (out.gain > highestGain * (1 + 1e-12))
        return LEVEL_WOULD_CLIP;
    if (!MeasureScaled(reader, out.gain, tag, out.after))
        return CONV_NO_MEMORY;
    // The thresholds and the coding make the level not quite follow the
    // gain: correct a few times, and keep what comes closest.
    double gain = out.gain;
    SpeechLevel measured = out.after;
    for (int step = 0; step < kCorrections && measured.hasSpeech; ++step) {
        const double miss = request.level - measured.activeLevel;
        if (std::fabs(miss) <= kCloseEnough)
            break;
        // The correction builds on the gain last tried, not on the best one kept. Measured at
        // -26.05 for a wanted -26, the miss of 0.05 dB multiplies it by about 1.0058. The cap
        // keeps a correction from pushing the peak into clipping.
        gain = std::min(highestGain, gain * std::pow(10.0, miss / 20.0));
        if (!MeasureScaled(reader, gain, tag, measured))
            return CONV_NO_MEMORY;
        // Gain and measurement are replaced together, so `after` describes the sound that `gain`
        // produces. A try that is no closer is dropped, and the result is CONV_OK even if the last
        // miss exceeds kCloseEnough.
        if (measured.hasSpeech &&
            std::fabs(request.level - measured.activeLevel) < std::fabs(request.level - out.after.activeLevel)) {
            out.gain = gain;
            out.after = measured;
        }
    }
    return CONV_OK;
}

int Normalize(const std::string& source, int targetTag, const std::string& target,
              const NormalizeRequest& request, ResultAccess access, NormalizeResult& out, FileFailure* why)
{
    out = NormalizeResult{};
    SoundReader reader;
    if (const int code = reader.Open(source, why); code != CONV_OK)
        return code;
    const int tag = targetTag == 0 ? reader.Tag() : targetTag;
    // Must come before any coding: the switches on the tag treat whatever is not A-law or mu-law
    // as 16-bit PCM.
    if (!IsKnownTag(tag))
        return CONV_BAD_TARGET_FORMAT;
    SpeechLevelMeter meter;
    if (!reader.ForEachPiece([&](std::span<const std::int16_t> piece) { meter.Add(piece); })) {
        reader.NoteFailedRead(why);
        return CONV_NO_MEMORY;
    }
    out.before = meter.Result();
    if (!out.before.hasSpeech)
        return LEVEL_NO_SPEECH;
    if (const int code = ChooseGain(reader, tag, request, out); code != CONV_OK) {
        if (code == CONV_NO_MEMORY)
            reader.NoteFailedRead(why);
        return code;
    }

    const std::string destination = target.empty() ? files::ResolvedPath(source) : target;
    const std::string& named = target.empty() ? source : target;   // as the user named it
    if (const int error = files::CheckWritable(destination); error != 0) {
        NoteWriteFailure(why, named, error);
        return CONV_FILE_IO;
    }
    // The result goes to a work file because the source is still being read while it is written,
    // and in place the two share a destination. Returning before the commit leaves the result
    // unfinished there.
    files::ReplacementFile work(destination);
    if (!work.IsOpen()) {
        NoteWriteFailure(why, named, work.Error());
        return CONV_FILE_IO;
    }
    std::optional<files::ResultAttributes> attributes;
    // Needs the source still open, as its descriptor is passed along; a failure is therefore noted
    // against the source.
    if (!files::ChooseResultAttributes(access, reader.Fd(), destination, attributes)) {
        reader.NoteFailedRead(why);
        return CONV_FILE_IO;
    }
    if (const int code = WriteScaled(reader, out.gain, tag, work.Fd()); code != CONV_OK) {
        if (code == CONV_NO_MEMORY)
            reader.NoteFailedRead(why);
        else
            NoteWriteFailure(why, named, errno);
        return code;
    }
    if (const int error = files::CommitResult(work, attributes); error != 0) {
        NoteWriteFailure(why, named, error);
        return CONV_FILE_IO;
    }
    return CONV_OK;
}

// Returns a view into `text`, so the caller's string must outlive it. Blanks inside stay, and text
// of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// `out` is changed only on success, and "max" leaves its level as it was. " -26 dBov " is trimmed
// and lowered to "-26 dbov", loses its unit and then the blank before it, and parses as -26.
bool ParseNormalizeRequest(std::string_view text, NormalizeRequest& out)
{
    const std::string lower = LowerCase(Trimmed(text));
    if (lower == "max") {
        out.highest = true;
        return true;
    }
    std::string_view number = lower;
    for (std::string_view unit : {"dbov", "db"}) {
        if (number.ends_with(unit)) {
            number = Trimmed(number.substr(0, number.size() - unit.size()));
            break;
        }
    }
    // A unit with no number, such as "dB", ends here.
    if (number.empty())
        return false;
    // Not strtod: the decimal point must not depend on the locale.
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole text must be consumed, which refuses "-26x" and "-2 6". from_chars also accepts
    // "inf" and "nan", hence the finite check.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return false;
    out.highest = false;
    out.level = value;
    return true;
}

// A gain shifts the level by its decibels, so the room above the peak is added: -26 dBov with a
// peak of 16384 can reach about -19.98. The magnitude must not be zero.
double HighestLevel(const SpeechLevel& level)
{
    return level.activeLevel + 20.0 * std::log10(kLargestSample / level.maxMagnitude);
}

const char* GetLevelErrorText(int code)
{
    switch (code) {
        case LEVEL_NO_SPEECH: return "The sound has no active speech.";
        case LEVEL_WOULD_CLIP: return "The sound would clip at that level.";
        case LEVEL_BAD_LEVEL: return "Unsupported level; give dBov, for example -26, or max.";
        default: return GetConvertErrorText(code);
    }
}

std::string HighestLevelText(double highest)
{
    char text[80];
    // Floor works toward the lower level for negative values too: -4.04 becomes -4.1, where plain
    // rounding would print -4.0, a level that clips.
    std::snprintf(text, sizeof text, "the highest level without clipping is %.1f dBov",
                  std::floor(highest * 10) / 10);
    return text;
}

std::string ClippingMessage(double wanted, double highest)
{
    char text[64];
    std::snprintf(text, sizeof text, "The sound would clip at %.1f dBov; ", wanted);
    return text + HighestLevelText(highest) + ".";
}

// A sound without speech is still CONV_OK here, with hasSpeech false; only normalizing treats it
// as an error.
int MeasureWaveFile(const std::string& path, SpeechLevel& out, FileFailure* why)
{
    out = SpeechLevel{};
    return GuardMemory([&] {
        SoundReader reader;
        if (const int code = reader.Open(path, why); code != CONV_OK)
            return code;
        SpeechLevelMeter meter;
        if (!reader.ForEachPiece([&](std::span<const std::int16_t> piece) { meter.Add(piece); })) {
            reader.NoteFailedRead(why);
            return CONV_NO_MEMORY;
        }
        out = meter.Result();
        return CONV_OK;
    });
}

int NormalizeWaveFile(const std::string& source, int targetTag, const std::string& target,
                      const NormalizeRequest& request, NormalizeResult& out, ResultAccess access, FileFailure* why)
{
    return GuardMemory([&] { return Normalize(source, targetTag, target, request, access, out, why); });
}
