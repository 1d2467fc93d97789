// The sound summary against a brute-force envelope of the decoded samples,
// for every coding and lengths around the block edges; the same summary
// written piece by piece as a recording does; reading exact frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "TestFiles.h"
#include "core/G711.h"
#include "core/SoundSummary.h"

namespace {

constexpr int kCodings[] = {1, 6, 7};
// Lengths just below, at and above the block sizes 256 and 4096. 65536 + 4096 * 3 + 17 fills one
// block of the largest size, then three of 4096, and leaves 17 frames over; 0 checks a sound
// without any block.
constexpr std::uint64_t kLengths[] = {0, 1, 255, 256, 257, 4095, 4096, 4097, 65536 + 4096 * 3 + 17, 300001};

struct Sound {
    Bytes data;                       // as stored
    // Decoded from the stored codes, not the tone before coding: A-law and mu-law lose detail, and
    // the summary can know only what was stored.
    std::vector<std::int16_t> linear; // decoded
};

// The same seed gives the same sound on each run, so a failure can be repeated.
Sound MakeSound(int tag, std::uint64_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    Sound s;
    for (std::uint64_t i = 0; i < frames; ++i) {
        // A swelling tone with noise, so blocks differ.
        const double swell = 0.1 + 0.9 * std::fabs(std::sin(static_cast<double>(i) / 9000.0));
        const int noise = static_cast<int>(random() % 2001) - 1000;
        // The tone reaches at most 30000 and the noise 1000, so the sum stays within 31000 and the
        // clamp is only a guard should those numbers be raised.
        const int v = std::clamp(static_cast<int>(swell * 30000 * std::sin(i * 0.05)) + noise, -32768, 32767);
        if (tag == 1) {
            // Low byte first, as wave files store samples: -2 becomes FE FF.
            s.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
            s.data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
            s.linear.push_back(static_cast<std::int16_t>(v));
        } else {
            const std::uint8_t code = tag == 6 ? LinearToALaw(static_cast<std::int16_t>(v))
                                               : LinearToMuLaw(static_cast<std::int16_t>(v));
            s.data.push_back(code);
            s.linear.push_back(tag == 6 ? ALawToLinear(code) : MuLawToLinear(code));
        }
    }
    return s;
}

// The envelope of frames [from, to), sample by sample.
EnvelopeBlock BruteForce(const std::vector<std::int16_t>& x, std::uint64_t from, std::uint64_t to)
{
    EnvelopeBlock e;
    // The last block of a sound is usually short, so the end is cut to the samples there are. A
    // range that is then empty gives a default block.
    to = std::min<std::uint64_t>(to, x.size());
    if (from >= to) return e;
    e.low = *std::min_element(x.begin() + from, x.begin() + to);
    e.high = *std::max_element(x.begin() + from, x.begin() + to);
    double sum = 0;
    // Each square is at most 2^30, so even 300001 of them stay far below 2^53 and the sum in a
    // double is exact.
    for (auto i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    e.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
    e.frames = static_cast<std::uint32_t>(to - from);
    return e;
}

void ExpectEnvelope(const EnvelopeBlock& got, const EnvelopeBlock& want, const std::string& where)
{
    EXPECT_EQ(got.frames, want.frames) << where;
    EXPECT_EQ(got.low, want.low) << where;
    EXPECT_EQ(got.high, want.high) << where;
    // Extremes and counts must match exactly, but the rms is a rounded float: for 10000 a
    // difference of up to 1.01 passes.
    EXPECT_NEAR(got.rms, want.rms, 0.01 + want.rms * 1e-4) << where;
}

// Every block of every level against the samples it covers.
void ExpectMatches(const SoundSummary& summary, const std::vector<std::int16_t>& x, const std::string& what)
{
    ASSERT_EQ(summary.Frames(), x.size()) << what;
    for (int level = 0; level < SoundSummary::kLevels; ++level) {
        const std::uint64_t size = SoundSummary::BlockFrames(level);
        const auto blocks = summary.Level(level);
        // Rounded up, so a partial block counts: 257 frames make two blocks of 256, and 0 frames
        // make none. The indexing below relies on this count, and a failed ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_EQ(blocks.size(), (x.size() + size - 1) / size) << what << " level " << level;
        for (std::size_t b = 0; b < blocks.size(); ++b)
            ExpectEnvelope(blocks[b], BruteForce(x, b * size, (b + 1) * size),
                           what + " level " + std::to_string(level) + " block " + std::to_string(b));
    }
}

std::string Name(int tag, std::uint64_t frames)
{
    return "tag " + std::to_string(tag) + ", " + std::to_string(frames) + " frames";
}

}  // namespace

TEST(SoundSummary, EveryLevelMatchesTheSamplesInEveryCoding)
{
    ScratchFolder dir;
    for (int tag : kCodings) {
        for (std::uint64_t frames : kLengths) {
            const Sound sound = MakeSound(tag, frames, static_cast<unsigned>(frames) + tag);
            const std::string file = dir / "sound.wav";
            WriteBytes(file, StandardWaveFile(tag, sound.data));
            // A wave file with no frames must still give a summary, though an empty one;
            // ReadWaveData refuses the same kind of file.
            const auto summary = BuildSoundSummary(file);
            ASSERT_TRUE(summary) << Name(tag, frames);
            EXPECT_EQ(summary->FramesPerSecond(), 8000u);
            ExpectMatches(*summary, sound.linear, Name(tag, frames));

            // Spans at a few resolutions cover whole blocks of the level chosen.
            const std::uint64_t n = sound.linear.size();
            for (std::uint64_t resolution : {1ull, 300ull, 4096ull, 1000000ull}) {
                const std::uint64_t from = n / 3, to = n - n / 5;
                // The block size Span is expected to choose: the largest of 256, 4096 and 65536
                // that does not exceed the resolution. 300 stays at 256, 4096 takes 4096 and
                // 1000000 takes 65536; a resolution of 1 still gets 256, the finest there is.
                std::uint64_t size = 256;
                while (size * 16 <= resolution && size < 65536) size *= 16;
                // The range widens outward to block edges. With 4097 frames and blocks of 256,
                // frames 1365 to 3278 become 1280 to 3328.
                ExpectEnvelope(summary->Span(from, to, resolution),
                               BruteForce(sound.linear, from / size * size, (to + size - 1) / size * size),
                               Name(tag, frames) + " span at " + std::to_string(resolution));
            }
        }
    }
}

TEST(SoundSummary, WrittenPieceByPieceAsARecordingGrows)
{
    const Sound first = MakeSound(1, 70000, 1);
    const Sound over = MakeSound(1, 9000, 2);
    SoundSummary summary;
    // Growing at the end in pieces that rewrite the last, unfinished block.
    std::uint64_t done = 0;
    for (std::uint64_t end : {1ull, 300ull, 1601ull, 4096ull, 50000ull, 70000ull}) {
        // Writing restarts at the edge of the unfinished block, because its extremes and rms need
        // all its frames again. After 300 frames the next piece starts at 256; after 4096 nothing
        // is repeated.
        const std::uint64_t start = done - done % SoundSummary::kBaseFrames;
        summary.Write(start, std::span(first.linear).subspan(start, end - start));
        done = end;
        ExpectMatches(summary, std::vector<std::int16_t>(first.linear.begin(), first.linear.begin() + end),
                      "grown to " + std::to_string(end));
    }
    // Recording over the middle: whole blocks from a block edge.
    std::vector<std::int16_t> expected = first.linear;
    std::copy(over.linear.begin(), over.linear.end(), expected.begin() + 20000);
    // Frames 20000 to 29000 changed, and the blocks touching them run from 19968 to 29184. The
    // expected sound supplies the old frames at both ends.
    const std::uint64_t from = 20000 / 256 * 256, to = (29000 + 255) / 256 * 256;
    summary.Write(from, std::span(expected).subspan(from, to - from));
    ExpectMatches(summary, expected, "recorded over");
    // And past the end.
    expected.resize(75000, 1234);
    // 70000 lies inside the block that starts at 69888, so 112 old frames are written again ahead
    // of the 5000 new ones.
    const std::uint64_t tail = 70000 / 256 * 256;
    summary.Write(tail, std::span(expected).subspan(tail));
    ExpectMatches(summary, expected, "recorded past the end");
}

TEST(SoundSummary, ReadsSingleFramesAndRefusesWhatIsNoSound)
{
    ScratchFolder dir;
    const Sound sound = MakeSound(6, 1000, 3);
    WriteBytes(dir / "a.wav", StandardWaveFile(6, sound.data));
    // With a resolution of 1 the blocks are single frames, finer than a summary holds.
    const auto frames = ReadFileEnvelopes(dir / "a.wav", 10, 20, 1);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->totalFrames, 1000u);
    ASSERT_EQ(frames->blocks.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        // A block of one frame has that frame as both its low and its high.
        EXPECT_EQ(frames->blocks[i].low, sound.linear[10 + i]);
        EXPECT_EQ(frames->blocks[i].high, sound.linear[10 + i]);
    }
    // Past the end: nothing, but the length is known.
    const auto after = ReadFileEnvelopes(dir / "a.wav", 2000, 3000, 1);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->blocks.empty());

    WriteBytes(dir / "b.wav", Bytes{'n', 'o', 'p', 'e'});
    EXPECT_FALSE(BuildSoundSummary(dir / "b.wav"));
    EXPECT_FALSE(BuildSoundSummary(dir / "missing.wav"));
    // Set before the call, so the result is empty although the same file was read without trouble
    // above.
    const std::atomic<bool> cancelled{true};
    EXPECT_FALSE(BuildSoundSummary(dir / "a.wav", &cancelled));
}
