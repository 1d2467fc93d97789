#include "core/TelephoneCopy.h"

#include <soxr.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/G711Spans.h"
#include "core/ReplacementFile.h"
#include "core/SoundFormat.h"
#include "core/TelephoneBand.h"
#include "core/WaveIo.h"

namespace {

constexpr const char* kScratchPrefix = ".Pel";
constexpr std::size_t kFramesPerRead = 4096;
constexpr std::size_t kSamplesPerPiece = 8192;   // of the 8000 Hz result
constexpr std::size_t kMaxOut = 65536;           // resampler output per call
constexpr double kFullScale = 32768.0;

// The largest magnitude (in 16-bit steps) a sample may have before dither,
// so that neither the 16-bit rounding nor the law's own range clips it:
// dither moves a sample by less than one step, rounding by half of one, and
// mu-law's codes end at 32635 (A-law's reach the top of the 16-bit range).
double CeilingFor(int tag)
{
    return tag == WAVE_FORMAT_MULAW ? 32633.0 : 32765.0;
}

bool IsKnownTag(int tag)
{
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW;
}

// Triangular (TPDF) dither of one step peak to peak each side, from a
// fixed seed, so that the same source always gives the same file.
class Dither {
public:
    double operator()()
    {
        return Uniform() - Uniform();
    }

private:
    double Uniform()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<double>(m_state >> 11) * 0x1.0p-53;
    }
    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

struct Resampler {
    soxr_t handle = nullptr;
    ~Resampler()
    {
        if (handle) soxr_delete(handle);
    }
};

// Appends float samples to the scratch file.
class ScratchWriter {
public:
    explicit ScratchWriter(int fd) : m_fd(fd) {}
    bool Append(const float* samples, std::size_t count)
    {
        if (count == 0) return true;
        if (!posixio::WriteAllAt(m_fd, samples, count * sizeof(float), m_count * sizeof(float))) return false;
        m_count += count;
        return true;
    }
    std::uint64_t Count() const { return m_count; }

private:
    int m_fd;
    std::uint64_t m_count = 0;
};

// Calls `use(samples, banded, count)` for the first `frames` samples of the
// copy in order: the scratch's, zeros past what it holds, and with `band`
// the same band-limited (else `banded` is null); false when a read fails.
template <typename Use>
bool ForEachPiece(int fd, std::uint64_t held, std::uint64_t frames, const TelephoneBand* band, Use&& use)
{
    // The filter is centred on each sample: a piece is read with the
    // samples on either side that it reaches, silence before the first and
    // after the last.
    const std::size_t context = band ? TelephoneBand::kHalfLength : 0;
    const std::uint64_t sound = std::min(held, frames);
    std::vector<float> window(kSamplesPerPiece + 2 * context);
    std::vector<float> banded(band ? kSamplesPerPiece : 0);
    for (std::uint64_t at = 0; at < frames;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kSamplesPerPiece, frames - at));
        const std::uint64_t from = at > context ? at - context : 0;           // first sample read
        const std::uint64_t to = std::min(sound, at + count + context);       // one past the last
        const std::size_t lead = static_cast<std::size_t>(from + context - at);   // zeros before it
        std::fill(window.begin(), window.end(), 0.0f);
        if (to > from &&
            !posixio::ReadExactAt(fd, window.data() + lead, static_cast<std::size_t>(to - from) * sizeof(float),
                                  from * sizeof(float)))
            return false;
        if (band)
            band->Filter(window.data(), count, banded.data());
        use(window.data() + context, band ? banded.data() : nullptr, count);
        at += count;
    }
    return true;
}

}  // namespace

int TelephoneCopy::Measure(const std::string& source)
{
    *this = TelephoneCopy{};
    if (source.empty()) return CONV_NO_SOURCE;
    if (!files::Exists(source)) return CONV_SOURCE_MISSING;
    ForeignSoundReader reader;
    if (!reader.Open(source)) return CONV_BAD_SOURCE_FORMAT;
    m_info = reader.Info();

    {
        std::string path;
        m_scratch = posixio::UniqueFd(files::OpenUniqueFile(files::TempFolder(), kScratchPrefix, path));
        if (!m_scratch) return Failed(errno);
        ::unlink(path.c_str());   // private, and gone with the descriptor
    }

    const double ratio = static_cast<double>(kTelephoneRate) / m_info.rate;
    Resampler resampler;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t error = nullptr;
    resampler.handle = soxr_create(m_info.rate, kTelephoneRate, 1, &error, &io, &quality, nullptr);
    if (!resampler.handle || error) return CONV_NO_MEMORY;

    const auto channels = static_cast<std::size_t>(m_info.channels);
    std::vector<float> frames(kFramesPerRead * channels);
    std::vector<float> mono(kFramesPerRead);
    // A piece of the input's output at once, but no more than kMaxOut: a
    // source at a very low rate (1 Hz) would otherwise ask for 8000 times it.
    std::vector<float> out(std::min(static_cast<std::size_t>(kFramesPerRead * std::max(1.0, ratio)) + 64, kMaxOut));
    ScratchWriter scratch(m_scratch.get());
    std::uint64_t framesRead = 0;

    for (;;) {
        const std::ptrdiff_t n = reader.Read(frames.data(), kFramesPerRead);
        if (n < 0) return CONV_READ_FAILED;   // damaged or cut short: no partial prompt
        if (n == 0) break;
        const auto count = static_cast<std::size_t>(n);
        // Averaging keeps the level of a sound that is the same on every
        // channel. A sample that is no number is silence: the resampler's
        // filter would spread it over its whole length, the band limit's to
        // the end, and the peak would lower everything else to nothing.
        for (std::size_t i = 0; i < count; ++i) {
            const float* frame = frames.data() + i * channels;
            double sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                if (std::isfinite(frame[c])) {
                    sum += frame[c];
                } else if (m_nonFinite++ == 0) {
                    m_firstNonFinite = framesRead + i;
                }
            }
            mono[i] = static_cast<float>(sum / static_cast<double>(channels));
        }
        framesRead += static_cast<std::uint64_t>(n);
        for (std::size_t done = 0; done < count;) {
            std::size_t used = 0, made = 0;
            error = soxr_process(resampler.handle, mono.data() + done, count - done, &used, out.data(),
                                 out.size(), &made);
            if (error || (used == 0 && made == 0)) return CONV_NO_MEMORY;   // never a loop without progress
            if (!scratch.Append(out.data(), made)) return Failed(errno);
            done += used;
        }
    }
    // The end of the input: what the filter still holds.
    for (;;) {
        std::size_t made = 0;
        error = soxr_process(resampler.handle, nullptr, 0, nullptr, out.data(), out.size(), &made);
        if (error) return CONV_NO_MEMORY;
        if (made == 0) break;
        if (!scratch.Append(out.data(), made)) return Failed(errno);
    }
    if (framesRead == 0) {
        m_empty = true;
        return CONV_NO_MEMORY;   // as for a wave file with an empty data chunk
    }

    // The source's duration at the new rate, to the nearest sample.
    m_frames = (framesRead * kTelephoneRate + m_info.rate / 2) / m_info.rate;
    m_scratchCount = scratch.Count();

    // The peak after the band limit is the filter's own output: what the
    // lowering that keeps it from clipping is computed from.
    const TelephoneBand band;
    float peak = 0, bandPeak = 0;
    const bool read = ForEachPiece(m_scratch.get(), m_scratchCount, m_frames, &band,
                                   [&](const float* s, const float* banded, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            peak = std::max(peak, std::fabs(s[i]));
            bandPeak = std::max(bandPeak, std::fabs(banded[i]));
        }
    });
    if (!read) return CONV_NO_MEMORY;
    m_peak = peak;
    m_bandPeak = bandPeak;
    return CONV_OK;
}

double TelephoneCopy::Gain(int roomFor, bool bandLimit) const
{
    const double peak = (bandLimit ? m_bandPeak : m_peak) * kFullScale;
    const double ceiling = CeilingFor(roomFor);
    return peak > ceiling ? ceiling / peak : 1.0;
}

double TelephoneCopy::GainDb(int tag, bool bandLimit) const
{
    const double gain = Gain(tag, bandLimit);
    return gain < 1.0 ? 20 * std::log10(gain) : 0.0;
}

int TelephoneCopy::Write(const std::string& target, int tag, bool bandLimit, int roomFor) const
{
    if (!IsKnownTag(tag)) return CONV_BAD_TARGET_FORMAT;
    if (!m_scratch) return CONV_NO_MEMORY;
    const std::uint64_t bytesPerSample = tag == WAVE_FORMAT_PCM ? 2 : 1;
    const std::uint64_t dataSize = m_frames * bytesPerSample;
    if (const int error = files::CheckWritable(target); error != 0) return Failed(error);

    // The user's file: the permissions and owner of the one it replaces, or a new file's.
    const auto attributes = files::AttributesForReplacing(target);
    files::ReplacementFile work(target);
    if (!work.IsOpen()) return Failed(work.Error());

    const double scale = Gain(roomFor != 0 ? roomFor : tag, bandLimit) * kFullScale;
    const TelephoneBand band;
    Dither dither;
    std::vector<std::uint8_t> bytes(2 * kSamplesPerPiece);
    std::uint64_t offset = waveio::HeaderSizeFor(dataSize);
    bool written = true;
    const bool read = ForEachPiece(m_scratch.get(), m_scratchCount, m_frames, bandLimit ? &band : nullptr,
                                   [&](const float* s, const float* banded, std::size_t count) {
        if (!written) return;
        const float* samples = banded ? banded : s;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = samples[i];
            const double v = std::floor(x * scale + dither() + 0.5);
            const auto sample = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
            const auto u = static_cast<std::uint16_t>(sample);
            bytes[2 * i] = static_cast<std::uint8_t>(u);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
        }
        const std::span<std::uint8_t> piece(bytes.data(), 2 * count);
        if (tag == WAVE_FORMAT_ALAW) g711span::LinearToALaw(piece);
        if (tag == WAVE_FORMAT_MULAW) g711span::LinearToMuLaw(piece);
        const std::size_t length = count * static_cast<std::size_t>(bytesPerSample);
        written = posixio::WriteAllAt(work.Fd(), bytes.data(), length, offset);
        offset += length;
    });
    if (!read) return CONV_NO_MEMORY;
    if (!written) return Failed(errno);

    const auto header = waveio::MakeWaveHeader(tag, dataSize);
    if (!posixio::WriteAllAt(work.Fd(), header.data(), header.size(), 0)) return Failed(errno);
    if (dataSize % 2 == 1) {
        const std::uint8_t pad = 0;
        if (!posixio::WriteAllAt(work.Fd(), &pad, 1, offset)) return Failed(errno);
    }
    if (const int error = work.Commit(attributes, false); error != 0) return Failed(error);
    return CONV_OK;
}

std::string DescribeLowering(double gainDb)
{
    char text[64];
    const double amount = -gainDb;
    if (amount < 0.05)
        std::snprintf(text, sizeof text, "lowered by less than 0.1 dB so that it does not clip");
    else
        std::snprintf(text, sizeof text, "lowered by %.1f dB so that it does not clip", amount);
    return text;
}
