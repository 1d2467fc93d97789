// Edits of a wave file over a range of frames, checked on the bytes of the
// file each writes: what lies outside the range is the source's own bytes
// in its own coding, and the range holds what the edit made of it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/G711.h"
#include "core/SoundEdit.h"

namespace {

constexpr std::size_t kHeader = 58;

// Bytes of one sample of coding `tag`.
std::size_t SampleBytes(int tag) { return tag == WAVE_FORMAT_PCM ? 2 : 1; }

// `frames` coded samples of a loud, steady sound with every byte position
// told apart (so a byte copied from the wrong place shows).
Bytes LoudSound(int tag, std::size_t frames)
{
    Bytes data;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>((i % 2 ? 1 : -1) * (12000 + static_cast<int>(i % 97) * 40));
        if (tag == WAVE_FORMAT_PCM) {
            data.push_back(static_cast<std::uint8_t>(v));
            data.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        } else {
            data.push_back(tag == WAVE_FORMAT_ALAW ? LinearToALaw(v) : LinearToMuLaw(v));
        }
    }
    return data;
}

int Decoded(int tag, const Bytes& data, std::size_t frame)
{
    if (tag == WAVE_FORMAT_PCM)
        return static_cast<std::int16_t>(data[2 * frame] | data[2 * frame + 1] << 8);
    return tag == WAVE_FORMAT_ALAW ? ALawToLinear(data[frame]) : MuLawToLinear(data[frame]);
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) { return Bytes(b.begin() + from, b.begin() + to); }
Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SoundEdit : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        WriteBytes(dir / name, bytes);
        return dir / name;
    }
    std::string Target() { return Write("target.wav", {}); }
};

}  // namespace

// Every edit in every coding: the bytes before and after the range are the
// source's, the header is the one the system writes for what is left.
TEST_F(SoundEdit, EditsTouchOnlyTheirRangeInEachCoding)
{
    constexpr std::size_t kFrames = 1000, kBegin = 300, kEnd = 700;
    for (int tag : {WAVE_FORMAT_PCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}) {
        SCOPED_TRACE(tag);
        const std::size_t s = SampleBytes(tag);
        const Bytes data = LoudSound(tag, kFrames);
        const std::string source = Write("source.wav", StandardWaveFile(tag, data));
        const Bytes before = Slice(data, 0, kBegin * s), inside = Slice(data, kBegin * s, kEnd * s),
                    after = Slice(data, kEnd * s, data.size());
        const std::uint8_t silence = tag == WAVE_FORMAT_ALAW ? 0xD5 : tag == WAVE_FORMAT_MULAW ? 0xFF : 0;

        struct Case {
            RangeEdit edit;
            Bytes expected;   // empty: a fade, checked below
        };
        const Case cases[] = {
            {RangeEdit::Delete, Join(before, after)},
            {RangeEdit::Keep, inside},
            {RangeEdit::Silence, Join(Join(before, Bytes(inside.size(), silence)), after)},
            {RangeEdit::FadeIn, {}},
            {RangeEdit::FadeOut, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.edit));
            const std::string target = Target();
            ASSERT_EQ(EditWaveFile(source, c.edit, {kBegin, kEnd}, target), CONV_OK);
            const Bytes written = ReadBytes(target);
            if (!c.expected.empty()) {
                EXPECT_EQ(written, StandardWaveFile(tag, c.expected));
                continue;
            }
            ASSERT_EQ(written.size(), kHeader + data.size());
            const Bytes out = Slice(written, kHeader, written.size());
            EXPECT_EQ(Slice(out, 0, before.size()), before);
            EXPECT_EQ(Slice(out, kEnd * s, out.size()), after);
            // From silence up to the sound's level, or down to silence; the
            // quarter point stands at about a quarter (three quarters) of it.
            const bool in = c.edit == RangeEdit::FadeIn;
            const std::size_t quiet = in ? kBegin : kEnd - 1, quarter = kBegin + (kEnd - kBegin) / 4;
            EXPECT_LE(std::abs(Decoded(tag, out, quiet)), 8);   // A-law has no 0: its quietest is 8
            const double share = std::abs(Decoded(tag, out, quarter)) / double(std::abs(Decoded(tag, data, quarter)));
            EXPECT_NEAR(share, in ? 0.25 : 0.75, 0.05);
            for (std::size_t f = kBegin + 1; f < kEnd; ++f) {
                const int was = std::abs(Decoded(tag, out, f - 1)) * 1000 / std::abs(Decoded(tag, data, f - 1));
                const int now = std::abs(Decoded(tag, out, f)) * 1000 / std::abs(Decoded(tag, data, f));
                ASSERT_TRUE(in ? now + 60 >= was : now <= was + 60) << "frame " << f;
            }
        }
    }
}

// A G.711 sound of another rate and channel count keeps its own format
// record; ranges count whole frames.
TEST_F(SoundEdit, OwnFormatAndWholeFramesOfAStereoSound)
{
    const WAVEFORMATEX stereo = Format(WAVE_FORMAT_ALAW, 2, 16000, 32000, 2, 8);
    Bytes data;
    for (int i = 0; i < 200; ++i) data.push_back(static_cast<std::uint8_t>(i));
    const std::string source = Write("stereo.wav", WaveFile(stereo, data));
    const std::string target = Target();
    ASSERT_EQ(EditWaveFile(source, RangeEdit::Delete, {10, 60}, target), CONV_OK);

    const auto sound = ProbeWaveSound(target);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->format, stereo);
    EXPECT_EQ(sound->frames, 50u);
    const Bytes written = ReadBytes(target);
    EXPECT_EQ(Slice(written, kHeader, written.size()), Join(Slice(data, 0, 20), Slice(data, 120, 200)));
    EXPECT_EQ(written[46], 50);   // frames in "fact"
}

// Paste: a sound put in at a place or over a range, only of the same coding.
TEST_F(SoundEdit, SpliceInsertsOrReplacesWithTheSameCodingOnly)
{
    const Bytes data = LoudSound(WAVE_FORMAT_ALAW, 100), clip = {1, 2, 3, 4, 5};
    const std::string source = Write("source.wav", StandardWaveFile(WAVE_FORMAT_ALAW, data));
    const std::string insert = Write("clip.wav", StandardWaveFile(WAVE_FORMAT_ALAW, clip));

    std::string target = Target();
    ASSERT_EQ(SpliceWaveFile(source, {40, 40}, insert, target), CONV_OK);
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(WAVE_FORMAT_ALAW, Join(Join(Slice(data, 0, 40), clip), Slice(data, 40, 100))));
    ASSERT_EQ(SpliceWaveFile(source, {40, 90}, insert, target), CONV_OK);
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(WAVE_FORMAT_ALAW, Join(Join(Slice(data, 0, 40), clip), Slice(data, 90, 100))));

    const std::string pcm = Write("pcm.wav", StandardWaveFile(WAVE_FORMAT_PCM, {0, 0, 1, 0}));
    WriteBytes(target, {7});
    FileFailure why;
    EXPECT_EQ(SpliceWaveFile(source, {0, 0}, pcm, target, &why), CONV_BAD_SOURCE_FORMAT);
    EXPECT_EQ(why.path, pcm);
    EXPECT_EQ(ReadBytes(target), Bytes{7});   // refused before anything was written
}

// Trimming: fades only where something was cut away.
TEST_F(SoundEdit, KeepWithFadesFadesOnlyAtTheCuts)
{
    const int tag = WAVE_FORMAT_PCM;
    const Bytes data = LoudSound(tag, 1000);
    const std::string source = Write("source.wav", StandardWaveFile(tag, data));
    std::string target = Target();

    ASSERT_EQ(KeepWithFades(source, {0, 1000}, 80, target), CONV_OK);
    EXPECT_EQ(ReadBytes(target), StandardWaveFile(tag, data));   // nothing cut, nothing faded

    ASSERT_EQ(KeepWithFades(source, {100, 1000}, 80, target), CONV_OK);
    Bytes out = ReadBytes(target);
    out.erase(out.begin(), out.begin() + kHeader);
    ASSERT_EQ(out.size(), 900u * 2);
    EXPECT_EQ(Decoded(tag, out, 0), 0);
    EXPECT_EQ(Slice(out, 80 * 2, out.size()), Slice(data, 180 * 2, data.size()));   // the end untouched

    ASSERT_EQ(KeepWithFades(source, {100, 110}, 80, target), CONV_OK);   // shorter than two fades
    out = ReadBytes(target);
    ASSERT_EQ(out.size(), kHeader + 20);
    EXPECT_EQ(Decoded(tag, Slice(out, kHeader, out.size()), 0), 0);
    EXPECT_EQ(Decoded(tag, Slice(out, kHeader, out.size()), 9), 0);
}

// All of it deleted: the empty sound the system writes, which edits again.
TEST_F(SoundEdit, AnEmptySoundIsWrittenAndEditedAgain)
{
    const std::string source = Write("source.wav", StandardWaveFile(WAVE_FORMAT_MULAW, LoudSound(WAVE_FORMAT_MULAW, 10)));
    const std::string empty = Target();
    ASSERT_EQ(EditWaveFile(source, RangeEdit::Delete, {0, 99}, empty), CONV_OK);
    EXPECT_EQ(ReadBytes(empty), StandardWaveFile(WAVE_FORMAT_MULAW, {}));
    const auto sound = ProbeWaveSound(empty);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frames, 0u);
    const std::string again = Write("again.wav", {});
    EXPECT_EQ(SpliceWaveFile(empty, {0, 0}, source, again), CONV_OK);
    EXPECT_EQ(ReadBytes(again), ReadBytes(source));
}

TEST_F(SoundEdit, ARangePastTheEndOrAMissingSourceIsRefused)
{
    const std::string source = Write("source.wav", StandardWaveFile(WAVE_FORMAT_ALAW, {1, 2, 3}));
    const std::string target = Target();
    const std::string sources[] = {source};
    const SoundPiece past[] = {{SoundPiece::Kind::Copy, 0, {0, 4}}};
    EXPECT_EQ(WriteSoundPieces(sources, past, target), CONV_BAD_SOURCE_FORMAT);
    FileFailure why;
    EXPECT_EQ(EditWaveFile(dir / "missing.wav", RangeEdit::Keep, {0, 1}, target, &why), CONV_BAD_SOURCE_FORMAT);
    EXPECT_EQ(why.path, dir / "missing.wav");
}
