// The codec against a transcription of the G.711 rules written here, over
// every 16-bit input and every code, plus the fixed points of the rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/G711.h"
#include "core/G711Spans.h"

namespace ref {

// The highest magnitude of each segment, 2^(8 + n) - 1 for segment n. Both encoders below search
// this table.
const int kSegEnd[8] = {255, 511, 1023, 2047, 4095, 8191, 16383, 32767};

// Gives 0 to 7, or 8 if v lies above the last end: 255 gives 0, 256 gives 1, 32768 gives 8. Only
// the mu-law encoder can reach 8, because its bias lifts values past 32767.
int Segment(int v) {
    int seg = 0;
    while (seg < 8 && v > kSegEnd[seg]) ++seg;
    return seg;
}

std::uint8_t LinearToALaw(int x) {
    int mask = 0xD5, m = x;
    if (x < 0) {
        mask = 0x55;
        // Negative samples are shifted by 8 before the search, and -1 to -7 are held at 0. So -23
        // becomes 15 and shares code 0x55 with -1, while -24 becomes 16 and starts the next step,
        // 0x54.
        m = -x - 8;
        if (m < 0) m = 0;
    }
    const int seg = Segment(m);
    // Segments 0 and 1 share a step of 16, hence the same shift; from segment 2 on the step
    // doubles each time. For 32767 the segment is 7 and the shift 10, q is 15, and 0x7F ^ 0xD5
    // gives 0xAA.
    const int q = (seg <= 1) ? ((m >> 4) & 0x0F) : ((m >> (seg + 3)) & 0x0F);
    return static_cast<std::uint8_t>(((seg << 4) | q) ^ mask);
}

// Undoes the 0x55 toggling, then rebuilds the middle of the step. For 0xAA, ap is 0xFF, t starts
// at 240, and (240 + 264) << 6 gives 32256.
int ALawToLinear(int a) {
    const int ap = a ^ 0x55;
    int t = (ap & 0x0F) << 4;
    const int seg = (ap >> 4) & 7;
    // Segment 0 adds only half a step, 8. The others also add the leading bit 0x100, which the
    // code does not store.
    if (seg == 0) t += 8;
    else if (seg == 1) t += 0x108;
    else t = (t + 0x108) << (seg - 1);
    // After the toggling, a set top bit means positive. In mu-law below, the inverted code has it
    // the other way round.
    return (ap & 0x80) ? t : -t;
}

std::uint8_t LinearToMuLaw(int x) {
    // The bias of 132 makes the smallest magnitude 132, so every segment can use the same shift of
    // seg + 3. For x = 0, v is 132, the four bits are 0 and the code is 0xFF.
    const int v = x < 0 ? 132 - x : x + 132;
    const int mask = x < 0 ? 0x7F : 0xFF;
    const int seg = Segment(v);
    // From magnitude 32636 on, v exceeds 32767 and the code is clipped to the largest of its sign:
    // 0x80 for positive samples, 0x00 for negative ones.
    if (seg == 8) return static_cast<std::uint8_t>(0x7F ^ mask);
    return static_cast<std::uint8_t>(((seg << 4) | ((v >> (seg + 3)) & 0x0F)) ^ mask);
}

// For 0x80, up is 0x7F, so t is (120 + 132) << 7 = 32256, and taking the bias off again gives
// 32124. Both 0xFF and 0x7F leave t at 132 and decode to 0.
int MuLawToLinear(int u) {
    const int up = ~u & 0xFF;
    int t = ((up & 0x0F) << 3) + 132;
    t <<= (up >> 4) & 7;
    return (up & 0x80) ? 132 - t : t - 132;
}

// The conversion tables as printed: rows of (first index, last index, value
// for the first index, step per index) or explicit lists.
int A2U(int m) {
    // The lowest A-law step is twice as wide as the mu-law one, so index m goes to the odd index
    // whose decoded value is equal: 16 * m + 8 on both sides.
    if (m < 8) return 2 * m + 1;
    if (m < 24) return m + 8;
    // From here on some neighbours share a target: 24 and 25 both give 32, 30 and 31 both give 35.
    // The pairs 44/45, 46/47, 62/63 and 78/79 fall together as well.
    if (m < 32) return 32 + (m - 24) / 2;
    if (m < 45) return m + 4;
    if (m < 48) return std::vector<int>{48, 49, 49}[m - 45];
    if (m < 63) return m + 2;
    if (m == 63) return 64;
    if (m < 79) return m + 1;
    return m;
}

int U2A(int m) {
    // Two mu-law indices fold into one A-law index, so 0 and 1 both give 0. A2U returns only the
    // odd one of each pair.
    if (m < 16) return m / 2;
    if (m < 33) return m - 8;
    if (m < 36) return std::vector<int>{26, 28, 30}[m - 33];
    if (m < 48) return m - 4;
    if (m == 48) return 45;
    if (m < 64) return m - 2;
    if (m < 80) return m - 1;
    return m;
}

std::uint8_t ALawToMuLaw(int a) {
    // Takes off the 0x55 toggling and the sign to get the index for the table. For 0xD5 that is 0,
    // A2U gives 1, and 0xFF ^ 1 is 0xFE.
    const int mu = A2U((a ^ 0x55) & 0x7F);
    return static_cast<std::uint8_t>(((a & 0x80) ? 0xFF : 0x7F) ^ mu);
}

std::uint8_t MuLawToALaw(int u) {
    // Mu-law codes are stored inverted, so the index comes from the complement. For 0x80 it is
    // 127, which the table keeps, and 0xD5 ^ 127 gives 0xAA.
    const int ma = U2A(~u & 0x7F);
    return static_cast<std::uint8_t>(((u & 0x80) ? 0xD5 : 0x55) ^ ma);
}

// Bit n moves to bit 7 - n: 0xD5, which is 11010101, becomes 10101011 or 0xAB.
std::uint8_t ReverseBits(int b) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1 << bit)) r |= 1 << (7 - bit);
    }
    return static_cast<std::uint8_t>(r);
}

}  // namespace ref

TEST(G711, EncodersMatchTheRulesOnEverySample) {
    // The counter is an int because a 16-bit one could never exceed 32767 and the loop would not
    // end.
    for (int x = -32768; x <= 32767; ++x) {
        const auto s = static_cast<std::int16_t>(x);
        ASSERT_EQ(LinearToALaw(s), ref::LinearToALaw(x)) << "x=" << x;
        ASSERT_EQ(LinearToMuLaw(s), ref::LinearToMuLaw(x)) << "x=" << x;
    }
}

TEST(G711, ByteFunctionsMatchTheRulesOnEveryCode) {
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        ASSERT_EQ(ALawToLinear(b), ref::ALawToLinear(c)) << "code=" << c;
        ASSERT_EQ(MuLawToLinear(b), ref::MuLawToLinear(c)) << "code=" << c;
        ASSERT_EQ(ALawToMuLaw(b), ref::ALawToMuLaw(c)) << "code=" << c;
        ASSERT_EQ(MuLawToALaw(b), ref::MuLawToALaw(c)) << "code=" << c;
        ASSERT_EQ(ReverseBits(b), ref::ReverseBits(c)) << "code=" << c;
        // Reversing twice must give back the byte, which holds without relying on the reference.
        ASSERT_EQ(ReverseBits(ReverseBits(b)), b);
    }
}

TEST(G711, FixedPoints) {
    struct Enc { int x; int alaw; };
    // These numbers are written out by hand, so they would also expose an error that the codec and
    // the reference had in common. They sit at the edges: 15 and 16 are the two sides of a step,
    // and so are -23 and -24.
    for (auto [x, code] : std::vector<Enc>{{0, 0xD5}, {15, 0xD5}, {16, 0xD4}, {-1, 0x55}, {-7, 0x55},
                                           {-8, 0x55}, {-16, 0x55}, {-23, 0x55}, {-24, 0x54},
                                           {32767, 0xAA}, {-32768, 0x2A}}) {
        EXPECT_EQ(LinearToALaw(static_cast<std::int16_t>(x)), code) << "x=" << x;
    }
    // 32635 is the last sample that reaches the top code without clipping; 32636 is the first one
    // clipped.
    for (int x : {32635, 32636, 32700, 32767}) EXPECT_EQ(LinearToMuLaw(static_cast<std::int16_t>(x)), 0x80) << x;
    for (int x : {-32636, -32700, -32768}) EXPECT_EQ(LinearToMuLaw(static_cast<std::int16_t>(x)), 0x00) << x;
    EXPECT_EQ(LinearToMuLaw(0), 0xFF);

    struct Dec { std::uint8_t code; int linear; };
    // A-law has no code for zero: the two smallest codes decode to 8 and -8.
    for (auto [code, value] : std::vector<Dec>{{0xD5, 8}, {0x55, -8}, {0xAA, 32256}, {0x2A, -32256}}) {
        EXPECT_EQ(ALawToLinear(code), value) << int(code);
    }
    for (auto [code, value] : std::vector<Dec>{{0xFF, 0}, {0x7F, 0}, {0xFE, 8}, {0x80, 32124}, {0x00, -32124}}) {
        EXPECT_EQ(MuLawToLinear(code), value) << int(code);
    }

    struct Map { std::uint8_t from; std::uint8_t to; };
    for (auto [u, a] : std::vector<Map>{{0xFF, 0xD5}, {0x7F, 0x55}, {0x80, 0xAA}, {0x00, 0x2A}}) {
        EXPECT_EQ(MuLawToALaw(u), a) << int(u);
    }
    // 0xD5 goes to 0xFE although 0xFF goes to 0xD5 above: the value 8 has an exact mu-law code,
    // and that is the one chosen.
    for (auto [a, u] : std::vector<Map>{{0xD5, 0xFE}, {0x55, 0x7E}, {0xAA, 0x80}, {0x2A, 0x00}}) {
        EXPECT_EQ(ALawToMuLaw(a), u) << int(a);
    }
    EXPECT_EQ(ReverseBits(0x01), 0x80);
    EXPECT_EQ(ReverseBits(0xD5), 0xAB);
}

TEST(G711, DecodeThenEncodeKeepsTheCode) {
    int muLawChanged = 0;
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        EXPECT_EQ(LinearToALaw(ALawToLinear(b)), b) << c;
        // Mu-law has two codes for zero, and the encoder returns only 0xFF for the sample 0, so
        // 0x7F is the single code that may change.
        if (LinearToMuLaw(MuLawToLinear(b)) != b) {
            ++muLawChanged;
            EXPECT_EQ(c, 0x7F);  // negative zero decodes to 0, which encodes positive
            EXPECT_EQ(LinearToMuLaw(MuLawToLinear(b)), 0xFF);
        }
    }
    EXPECT_EQ(muLawChanged, 1);
}

TEST(G711, TranscodingThereAndBackChangesSixteenCodes) {
    int aChanged = 0, uChanged = 0;
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        // The comparison counts as 0 or 1. Eight A-law indices lose their value to a neighbour
        // (25, 27, 29, 31, 44, 46, 62 and 79), and in the other direction the eight even mu-law
        // indices below 16 do. With both signs that makes sixteen each.
        aChanged += MuLawToALaw(ALawToMuLaw(b)) != b;
        uChanged += ALawToMuLaw(MuLawToALaw(b)) != b;
    }
    EXPECT_EQ(aChanged, 16);
    EXPECT_EQ(uChanged, 16);
}

namespace {

Block BlockOf(const std::vector<std::uint8_t>& bytes) { return *Block::CopyOf(bytes); }
std::vector<std::uint8_t> BytesOf(const Block& b) { return {b.data(), b.data() + b.size()}; }

// The block loops run with the vector code (where the processor has it) and
// with the plain loops; both must give the same bytes.
class G711Blocks : public ::testing::TestWithParam<bool> {
protected:
    // UseVectorCode returns the former setting, which is kept so that TearDown can restore it for
    // the tests that follow.
    void SetUp() override { m_previous = g711span::UseVectorCode(GetParam()); }
    void TearDown() override { g711span::UseVectorCode(m_previous); }

private:
    bool m_previous = true;
};

INSTANTIATE_TEST_SUITE_P(Code, G711Blocks, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vector" : "Plain"; });

}  // namespace

TEST_P(G711Blocks, EncodingPacksEverySampleInPlace) {
    // Every 16-bit pattern once, shuffled, stored little-endian, and a
    // trailing odd byte that is not a sample.
    std::vector<std::uint16_t> samples(65536);
    for (int i = 0; i < 65536; ++i) samples[i] = static_cast<std::uint16_t>(i);
    // The shuffle makes neighbouring samples unrelated, so a code written to the wrong place shows
    // up; the fixed seed repeats the same order on each run.
    std::shuffle(samples.begin(), samples.end(), std::mt19937(7));
    std::vector<std::uint8_t> bytes;
    for (auto s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(s));
        bytes.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    // This makes 131 073 bytes, one more than the 65 536 samples need.
    bytes.push_back(0x5A);

    struct Law { int (*block)(Block&); int tag; std::uint8_t (*single)(std::int16_t); };
    for (auto law : {Law{LinearToALawBlock, 6, LinearToALaw}, Law{LinearToMuLawBlock, 7, LinearToMuLaw}}) {
        Block block = BlockOf(bytes);
        // The return value is the format tag of what the block now holds.
        ASSERT_EQ(law.block(block), law.tag);
        // Encoding does not shrink the block: the codes fill its first half, and HalveBlock cuts
        // it afterwards. Code i lands at byte i while sample i is read from byte 2 * i, so working
        // forward overwrites no unread sample.
        ASSERT_EQ(block.size(), bytes.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(block[i], law.single(static_cast<std::int16_t>(samples[i]))) << i;
        }
        auto half = HalveBlock(block);
        ASSERT_TRUE(half);
        // 131 073 / 2 rounds down to 65 536, so the odd byte is dropped here.
        EXPECT_EQ(half->size(), samples.size());
        EXPECT_EQ(BytesOf(*half), std::vector<std::uint8_t>(block.data(), block.data() + samples.size()));
    }
}

TEST_P(G711Blocks, DecodingExpandsEveryCodeFromTheEnd) {
    std::vector<std::uint8_t> codes(256);
    // Descending values keep each code different from its index, so mixing up the two would fail.
    for (int i = 0; i < 256; ++i) codes[i] = static_cast<std::uint8_t>(255 - i);
    struct Law { int (*block)(Block&); std::int16_t (*single)(std::uint8_t); };
    for (auto law : {Law{ALawToLinearBlock, ALawToLinear}, Law{MuLawToLinearBlock, MuLawToLinear}}) {
        // DoubleBlock leaves the codes in the first half of 512 bytes. Sample i fills bytes 2 * i
        // and 2 * i + 1, so decoding has to start at the end; going forward, sample 0 would
        // overwrite code 1 before it was read.
        auto doubled = DoubleBlock(BlockOf(codes));
        ASSERT_TRUE(doubled);
        ASSERT_EQ(doubled->size(), 512u);
        ASSERT_EQ(law.block(*doubled), 1);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // The low byte comes first, and the cast to 16 bits brings back the sign.
            const auto sample = static_cast<std::int16_t>((*doubled)[2 * i] | ((*doubled)[2 * i + 1] << 8));
            ASSERT_EQ(sample, law.single(codes[i])) << i;
        }
    }
}

TEST_P(G711Blocks, FromOneBufferIntoAnother) {
    // Every code, and every 16-bit pattern, read from a buffer that stays as
    // it was; odd lengths leave a remainder for the plain loops.
    std::vector<std::uint8_t> codes(255);
    // 7 is odd, so the 255 values are all different modulo 256 and come in scattered order; only
    // 252 is left out.
    for (int i = 0; i < 255; ++i) codes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::vector<std::uint8_t> samples(2 * 65536 + 2);
    for (int i = 0; i < 65536; ++i) {
        // 31 is odd too, so the products run through each 16-bit pattern exactly once. The two
        // extra bytes at the end stay zero and form one more sample, 65 537 in all.
        samples[2 * i] = static_cast<std::uint8_t>(i * 31);
        samples[2 * i + 1] = static_cast<std::uint8_t>((i * 31) >> 8);
    }
    const auto codesBefore = codes;
    const auto samplesBefore = samples;
    using From = void (*)(std::span<const std::uint8_t>, std::uint8_t*) noexcept;
    struct Decoder { From from; std::int16_t (*single)(std::uint8_t); };
    for (auto law : {Decoder{g711span::ALawToLinear, ALawToLinear}, Decoder{g711span::MuLawToLinear, MuLawToLinear}}) {
        // The span functions get a bare pointer for the output, so the caller has to provide the
        // room: two bytes per code here, one per sample for the encoders, one per code for the
        // maps.
        std::vector<std::uint8_t> out(2 * codes.size());
        law.from(codes, out.data());
        for (std::size_t i = 0; i < codes.size(); ++i) {
            ASSERT_EQ(static_cast<std::int16_t>(out[2 * i] | (out[2 * i + 1] << 8)), law.single(codes[i])) << i;
        }
    }
    struct Encoder { From from; std::uint8_t (*single)(std::int16_t); };
    for (auto law : {Encoder{g711span::LinearToALaw, LinearToALaw}, Encoder{g711span::LinearToMuLaw, LinearToMuLaw}}) {
        std::vector<std::uint8_t> out(samples.size() / 2);
        law.from(samples, out.data());
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i], law.single(static_cast<std::int16_t>(samples[2 * i] | (samples[2 * i + 1] << 8)))) << i;
        }
    }
    struct Mapper { From from; std::uint8_t (*single)(std::uint8_t); };
    for (auto map : {Mapper{g711span::ALawToMuLaw, ALawToMuLaw}, Mapper{g711span::MuLawToALaw, MuLawToALaw}}) {
        std::vector<std::uint8_t> out(codes.size());
        map.from(codes, out.data());
        for (std::size_t i = 0; i < codes.size(); ++i) ASSERT_EQ(out[i], map.single(codes[i])) << i;
    }
    EXPECT_EQ(codes, codesBefore);
    EXPECT_EQ(samples, samplesBefore);
}

TEST_P(G711Blocks, ByteMapsAndReturnedTags) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    struct Map { int (*block)(Block&); std::uint8_t (*single)(std::uint8_t); int tag; };
    for (auto map : {Map{ALawToMuLawBlock, ALawToMuLaw, 7}, Map{MuLawToALawBlock, MuLawToALaw, 6},
                     Map{ReverseBitsBlock, ReverseBits, 1}}) {
        Block block = BlockOf(all);
        ASSERT_EQ(map.block(block), map.tag);
        // The maps keep the length, so byte i of the result belongs to byte i of the input.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(block[i], map.single(static_cast<std::uint8_t>(i)));
    }
}

TEST_P(G711Blocks, EmptyAndOddBlocks) {
    for (auto fn : {LinearToALawBlock, LinearToMuLawBlock, ALawToLinearBlock, MuLawToLinearBlock,
                    ALawToMuLawBlock, MuLawToALawBlock, ReverseBitsBlock}) {
        Block empty = *Block::Allocate(0);
        // An empty block gives 0 instead of a format tag, so 0 tells the caller that nothing was
        // converted.
        EXPECT_EQ(fn(empty), 0);
        EXPECT_TRUE(empty.empty());
    }
    // Five bytes hold two samples; the fifth byte is not one.
    Block five = BlockOf({0x00, 0x00, 0xFF, 0x7F, 0x42});
    EXPECT_EQ(LinearToALawBlock(five), 6);
    // The first sample is 0 and the second 0x7FFF, that is 32767, which give the codes 0xD5 and
    // 0xAA known from the fixed points.
    EXPECT_EQ(five[0], 0xD5);
    EXPECT_EQ(five[1], 0xAA);
    EXPECT_EQ(five[4], 0x42);
    auto half = HalveBlock(five);
    ASSERT_TRUE(half);
    EXPECT_EQ(BytesOf(*half), (std::vector<std::uint8_t>{0xD5, 0xAA}));

    auto doubled = DoubleBlock(BlockOf({1, 2, 3}));
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->size(), 6u);
    // Only the first half has defined content after doubling, so only those three bytes are
    // compared.
    EXPECT_EQ(std::vector<std::uint8_t>(doubled->data(), doubled->data() + 3), (std::vector<std::uint8_t>{1, 2, 3}));
    // One byte holds no whole sample, so halving gives an empty block and not a failure.
    EXPECT_EQ(HalveBlock(BlockOf({9}))->size(), 0u);
}

TEST_P(G711Blocks, EveryLengthAroundTheVectorSteps) {
    std::mt19937 random(11);
    // Running to 140 passes two full steps of 64 bytes, so any step up to that width is met with
    // no, one and several whole steps and with every remainder.
    for (std::size_t length = 0; length <= 140; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        Block pcm = BlockOf(bytes);
        LinearToMuLawBlock(pcm);
        for (std::size_t i = 0; i < length / 2; ++i) {
            ASSERT_EQ(pcm[i], LinearToMuLaw(static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8))))
                << length << " " << i;
        }
        // The block is decoded as if already doubled: only its first length / 2 bytes are codes,
        // and the rest is filler to be overwritten.
        Block codes = BlockOf(bytes);
        MuLawToLinearBlock(codes);
        for (std::size_t i = 0; i < length / 2; ++i) {
            ASSERT_EQ(static_cast<std::int16_t>(codes[2 * i] | (codes[2 * i + 1] << 8)), MuLawToLinear(bytes[i]))
                << length << " " << i;
        }
        if (length % 2) {
            ASSERT_EQ(codes[length - 1], bytes[length - 1]);  // not a sample: untouched
        }
    }
}

TEST(BlockAllocation, RefusesMoreThanTheMachineHolds) {
    // An impossible size has to come back as an empty result, not as an exception. SIZE_MAX / 2 +
    // 1 is the first size that no longer fits the signed type of the same width.
    EXPECT_FALSE(Block::Allocate(SIZE_MAX));
    EXPECT_FALSE(Block::Allocate(SIZE_MAX / 2 + 1));
    auto small = Block::Allocate(16);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), 16u);
}
