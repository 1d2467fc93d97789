/*
 * Samples, whether handed to Write or decoded from a wave file, pass through Summarize, which
 * fills an Accumulator frame by frame and emits a block each time it is full. Those blocks become
 * level 0, and Rebuild then derives each higher level from the one below it, so levels must be
 * rebuilt in ascending order. JoinEnvelopes does the merging both there and in Span, which answers
 * queries from the stored blocks without going back to samples. SoundSummary takes no lock, so a
 * Write must not overlap a Span on another thread.
 */
#include "core/SoundSummary.h"

#include <algorithm>
#include <cmath>

#include "core/G711.h"
#include "core/PosixIo.h"
#include "core/SoundFiles.h"
#include "core/WaveIo.h"

namespace {

// Bytes read from the file at a time.
constexpr std::size_t kReadBytes = 1u << 20;

// The extremes start reversed so that the first sample sets both. Samples and frames are counted
// separately: a stereo block of 256 frames averages its squares over 512 samples.
struct Accumulator {
    int low = 32767;
    int high = -32768;
    std::int64_t squares = 0;
    std::uint64_t samples = 0;
    std::uint32_t frames = 0;

    // A plain loop over contiguous samples, which the compiler vectorises.
    void Add(const std::int16_t* p, std::size_t count, std::uint32_t frameCount)
    {
        int lo = low, hi = high;
        std::int64_t sq = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int v = p[i];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // The largest square, 32768 * 32768 = 2^30, still fits an int; the 64-bit sum is what
            // keeps a long block from overflowing.
            sq += v * v;
        }
        low = lo;
        high = hi;
        squares += sq;
        samples += count;
        frames += frameCount;
    }

    EnvelopeBlock Take()
    {
        EnvelopeBlock block;
        // With nothing added, the block keeps its zeros instead of the reversed extremes, and the
        // division by zero samples is avoided.
        if (frames != 0) {
            block.low = static_cast<std::int16_t>(low);
            block.high = static_cast<std::int16_t>(high);
            block.rms = static_cast<float>(std::sqrt(static_cast<double>(squares) / static_cast<double>(samples)));
            block.frames = frames;
        }
        *this = Accumulator{};
        return block;
    }
};

// Envelopes of every `blockFrames` frames of interleaved samples, carrying
// a block that is not yet full in `acc` from one call to the next.
void Summarize(std::span<const std::int16_t> samples, unsigned channels, std::uint64_t blockFrames,
               Accumulator& acc, std::vector<EnvelopeBlock>& out)
{
    std::size_t at = 0;
    while (at < samples.size()) {
        // With blocks of 256 frames and two calls of 300, the first call emits one block and
        // leaves 44 frames in `acc`; the second takes 212 to fill that block and leaves 88. The
        // samples must be whole frames, since a leftover part of one would never advance `at`. The
        // caller must take the last partial block itself.
        const std::uint64_t room = blockFrames - acc.frames;
        const std::size_t frames = static_cast<std::size_t>(
            std::min<std::uint64_t>(room, (samples.size() - at) / channels));
        acc.Add(samples.data() + at, frames * channels, static_cast<std::uint32_t>(frames));
        at += frames * channels;
        if (acc.frames == blockFrames) out.push_back(acc.Take());
    }
}

struct Decoder {
    std::array<std::int16_t, 256> alaw{};
    std::array<std::int16_t, 256> mulaw{};
    Decoder()
    {
        for (int i = 0; i < 256; ++i) {
            alaw[static_cast<std::size_t>(i)] = ALawToLinear(static_cast<std::uint8_t>(i));
            mulaw[static_cast<std::size_t>(i)] = MuLawToLinear(static_cast<std::uint8_t>(i));
        }
    }
};

// Built on first use; the language guarantees that threads arriving together still see one
// finished table.
const Decoder& Tables()
{
    static const Decoder decoder;
    return decoder;
}

// PCM is joined from two bytes, low byte first, whatever the machine's byte order: 00 80 gives
// 0x8000, which the cast turns into -32768. Any tag other than PCM and A-law is decoded as mu-law.
void Decode(int tag, const std::uint8_t* bytes, std::size_t samples, std::int16_t* out)
{
    if (tag == WAVE_FORMAT_PCM) {
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return;
    }
    const auto& table = tag == WAVE_FORMAT_ALAW ? Tables().alaw : Tables().mulaw;
    for (std::size_t i = 0; i < samples; ++i) out[i] = table[bytes[i]];
}

}  // namespace

EnvelopeBlock JoinEnvelopes(const EnvelopeBlock& a, const EnvelopeBlock& b)
{
    // An empty block must leave the other unchanged: its zeros would otherwise pull the low or
    // high towards 0, and two empty blocks would divide by zero. This also lets loops start from a
    // default block.
    if (a.frames == 0) return b;
    if (b.frames == 0) return a;
    EnvelopeBlock joined;
    joined.low = std::min(a.low, b.low);
    joined.high = std::max(a.high, b.high);
    joined.frames = a.frames + b.frames;
    // RMS values can't be averaged directly, so each is turned back into a sum of squares. Equal
    // blocks with RMS 100 and 700 give sqrt((10000 + 490000) / 2) = 500, not 400.
    const double energy = static_cast<double>(a.rms) * a.rms * a.frames + static_cast<double>(b.rms) * b.rms * b.frames;
    joined.rms = static_cast<float>(std::sqrt(energy / joined.frames));
    return joined;
}

std::size_t SoundSummary::BlockFrames(int level)
{
    std::size_t frames = kBaseFrames;
    for (int i = 0; i < level; ++i) frames *= kLevelFactor;
    return frames;
}

void SoundSummary::Write(std::uint64_t first, std::span<const std::int16_t> samples, unsigned channels)
{
    if (channels == 0) return;
    // Starting on a block edge keeps the fresh blocks within the size that `base` is given below.
    first -= first % kBaseFrames;
    const std::uint64_t frames = samples.size() / channels;
    if (frames == 0) return;
    const std::uint64_t end = first + frames;
    m_frames = std::max(m_frames, end);

    auto& base = m_levels[0];
    const std::size_t firstBlock = static_cast<std::size_t>(first / kBaseFrames);
    // Rounded up, so 600 frames need 3 blocks. If `first` lies past the old end, the blocks in
    // between stay empty.
    base.resize(static_cast<std::size_t>((m_frames + kBaseFrames - 1) / kBaseFrames));
    std::vector<EnvelopeBlock> fresh;
    Accumulator acc;
    Summarize(samples.first(static_cast<std::size_t>(frames * channels)), channels, kBaseFrames, acc, fresh);
    if (acc.frames != 0) fresh.push_back(acc.Take());
    std::copy(fresh.begin(), fresh.end(), base.begin() + static_cast<std::ptrdiff_t>(firstBlock));

    // The changed range widens outwards at each level: base blocks [5, 20) touch level 1 blocks
    // [0, 2) and level 2 block [0, 1).
    std::size_t from = firstBlock, to = firstBlock + fresh.size();
    for (int level = 1; level < kLevels; ++level) {
        from /= kLevelFactor;
        to = (to + kLevelFactor - 1) / kLevelFactor;
        Rebuild(level, from, to);
    }
}

// Level `level`'s blocks [firstBlock, endBlock) from the level below.
void SoundSummary::Rebuild(int level, std::size_t firstBlock, std::size_t endBlock)
{
    const auto& below = m_levels[static_cast<std::size_t>(level - 1)];
    auto& blocks = m_levels[static_cast<std::size_t>(level)];
    blocks.resize((below.size() + kLevelFactor - 1) / kLevelFactor);
    // Clamped after the resize, so a caller can pass SIZE_MAX to rebuild the whole level.
    endBlock = std::min(endBlock, blocks.size());
    for (std::size_t b = firstBlock; b < endBlock; ++b) {
        EnvelopeBlock joined;
        // The last block of a level may have fewer than kLevelFactor blocks beneath it.
        const std::size_t last = std::min(below.size(), (b + 1) * kLevelFactor);
        for (std::size_t i = b * kLevelFactor; i < last; ++i) joined = JoinEnvelopes(joined, below[i]);
        blocks[b] = joined;
    }
}

void SoundSummary::Adopt(std::vector<EnvelopeBlock> base, std::uint64_t frames)
{
    m_frames = frames;
    m_levels[0] = std::move(base);
    for (int level = 1; level < kLevels; ++level) Rebuild(level, 0, SIZE_MAX);
}

EnvelopeBlock SoundSummary::Span(std::uint64_t from, std::uint64_t to, std::uint64_t resolution) const
{
    // A resolution of 5000 picks level 1 (4096 frames); one below 4096 stays at level 0, even when
    // it is finer than 256.
    int level = 0;
    while (level + 1 < kLevels && BlockFrames(level + 1) <= resolution) ++level;
    const auto& blocks = m_levels[static_cast<std::size_t>(level)];
    const std::uint64_t size = BlockFrames(level);
    EnvelopeBlock joined;
    // At level 1, frames [5000, 9000) take blocks 1 and 2, covering 4096 to 12288. Ranges past the
    // end of the sound give an empty block.
    const std::uint64_t end = std::min<std::uint64_t>(blocks.size(), (to + size - 1) / size);
    for (std::uint64_t b = from / size; b < end; ++b) joined = JoinEnvelopes(joined, blocks[static_cast<std::size_t>(b)]);
    return joined;
}

std::optional<FileEnvelopes> ReadFileEnvelopes(const std::string& path, std::uint64_t from, std::uint64_t to,
                                               std::uint64_t blockFrames, const std::atomic<bool>* cancel)
{
    WAVEFORMATEX format{};
    const int tag = ReadWaveFormat(path, &format);
    if (tag == 0 || blockFrames == 0) return std::nullopt;
    FileEnvelopes result;
    result.framesPerSecond = format.nSamplesPerSec;
    const unsigned channels = std::max<unsigned>(1, format.nChannels);
    const std::size_t sampleBytes = tag == WAVE_FORMAT_PCM ? 2 : 1;
    const std::size_t frameBytes = sampleBytes * channels;

    std::uint64_t fileSize = 0;
    posixio::UniqueFd fd = posixio::OpenRegularForReading(path.c_str(), fileSize);
    if (!fd) return std::nullopt;
    // A file cut short is drawn as far as it goes, as the window plays it.
    const auto chunk = waveio::FindDataPart(fd.get(), fileSize);
    if (!chunk) return result;   // an accepted file without sound
    // A trailing part of a frame is dropped by the division.
    result.totalFrames = chunk->size / frameBytes;
    // Clamping first lets a caller pass UINT64_MAX for "to the end" and keeps the reservation
    // below in proportion to the sound.
    to = std::min(to, result.totalFrames);
    if (from >= to) return result;
    result.blocks.reserve(static_cast<std::size_t>((to - from + blockFrames - 1) / blockFrames));

    // At least 8 frames even with 65535 channels of PCM, so the loop always advances.
    const std::size_t chunkFrames = kReadBytes / frameBytes;
    std::vector<std::uint8_t> bytes(chunkFrames * frameBytes);
    std::vector<std::int16_t> samples(chunkFrames * channels);
    Accumulator acc;
    for (std::uint64_t at = from; at < to;) {
        // Checked once per chunk, so a cancel waits for at most one read of about 1 MiB. Relaxed
        // order is enough because the flag guards no other data.
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(chunkFrames, to - at));
        if (!posixio::ReadExactAt(fd.get(), bytes.data(), frames * frameBytes, chunk->offset + at * frameBytes))
            return std::nullopt;
        Decode(tag, bytes.data(), frames * channels, samples.data());
        // Blocks are counted from `from`, not from the start of the file, and may straddle two
        // chunks through `acc`.
        Summarize({samples.data(), frames * channels}, channels, blockFrames, acc, result.blocks);
        at += frames;
    }
    if (acc.frames != 0) result.blocks.push_back(acc.Take());
    return result;
}

std::optional<SoundSummary> BuildSoundSummary(const std::string& path, const std::atomic<bool>* cancel)
{
    // Starting at frame 0 with kBaseFrames puts the blocks on the grid that Adopt and later Writes
    // rely on.
    auto base = ReadFileEnvelopes(path, 0, UINT64_MAX, SoundSummary::kBaseFrames, cancel);
    if (!base) return std::nullopt;
    SoundSummary summary(base->framesPerSecond);
    summary.Adopt(std::move(base->blocks), base->totalFrames);
    return summary;
}
