// Table-driven G.711 codec. Every table is generated at compile time from
// the rules in G711Rules.h: the 64 Ki-entry encoder tables are indexed by
// the 16-bit pattern of the sample, the others by the code byte.

#include "core/G711.h"

#include <array>
#include <cstring>

#include "core/G711Rules.h"
#include "core/SoundFormat.h"

namespace {

template <typename Rule>
constexpr std::array<std::uint8_t, 65536> MakeEncoderTable(Rule rule) {
    std::array<std::uint8_t, 65536> table{};
    for (int i = 0; i < 65536; ++i) {
        table[static_cast<std::size_t>(i)] = rule(static_cast<std::int16_t>(static_cast<std::uint16_t>(i)));
    }
    return table;
}

template <typename Value, typename Rule>
constexpr std::array<Value, 256> MakeByteTable(Rule rule) {
    std::array<Value, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = static_cast<Value>(rule(static_cast<std::uint8_t>(i)));
    }
    return table;
}

constexpr auto kLinearToALaw = MakeEncoderTable(g711rules::LinearToALaw);
constexpr auto kLinearToMuLaw = MakeEncoderTable(g711rules::LinearToMuLaw);
// Decoded samples as their unsigned 16-bit pattern, ready to be stored.
constexpr auto kALawToLinear = MakeByteTable<std::uint16_t>(g711rules::ALawToLinear);
constexpr auto kMuLawToLinear = MakeByteTable<std::uint16_t>(g711rules::MuLawToLinear);
constexpr auto kALawToMuLaw = MakeByteTable<std::uint8_t>(g711rules::ALawToMuLaw);
constexpr auto kMuLawToALaw = MakeByteTable<std::uint8_t>(g711rules::MuLawToALaw);
constexpr auto kReverseBits = MakeByteTable<std::uint8_t>(g711rules::ReverseBits);

// Packs little-endian samples into one code byte each, front to back:
// byte i is written only after bytes 2i and 2i + 1 have been read.
int EncodeBlock(Block& block, const std::array<std::uint8_t, 65536>& table, int tag) noexcept {
    if (block.empty()) return 0;
    std::uint8_t* p = block.data();
    const std::size_t samples = block.size() / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        const unsigned pattern = p[2 * i] | (static_cast<unsigned>(p[2 * i + 1]) << 8);
        p[i] = table[pattern];
    }
    return tag;
}

// Expands the codes in the first half into little-endian samples, back to
// front, so that every code is read before its bytes are overwritten.
int DecodeBlock(Block& block, const std::array<std::uint16_t, 256>& table) noexcept {
    if (block.empty()) return 0;
    std::uint8_t* p = block.data();
    for (std::size_t i = block.size() / 2; i-- > 0;) {
        const std::uint16_t sample = table[p[i]];
        p[2 * i] = static_cast<std::uint8_t>(sample);
        p[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    return WAVE_FORMAT_PCM;
}

int MapBlock(Block& block, const std::array<std::uint8_t, 256>& table, int tag) noexcept {
    if (block.empty()) return 0;
    std::uint8_t* p = block.data();
    for (std::size_t i = block.size(); i-- > 0;) p[i] = table[p[i]];
    return tag;
}

}  // namespace

std::uint8_t LinearToALaw(std::int16_t x) noexcept { return kLinearToALaw[static_cast<std::uint16_t>(x)]; }
std::int16_t ALawToLinear(std::uint8_t a) noexcept { return static_cast<std::int16_t>(kALawToLinear[a]); }
std::uint8_t LinearToMuLaw(std::int16_t x) noexcept { return kLinearToMuLaw[static_cast<std::uint16_t>(x)]; }
std::int16_t MuLawToLinear(std::uint8_t u) noexcept { return static_cast<std::int16_t>(kMuLawToLinear[u]); }
std::uint8_t ALawToMuLaw(std::uint8_t a) noexcept { return kALawToMuLaw[a]; }
std::uint8_t MuLawToALaw(std::uint8_t u) noexcept { return kMuLawToALaw[u]; }
std::uint8_t ReverseBits(std::uint8_t b) noexcept { return kReverseBits[b]; }

int LinearToALawBlock(Block& block) noexcept { return EncodeBlock(block, kLinearToALaw, WAVE_FORMAT_ALAW); }
int LinearToMuLawBlock(Block& block) noexcept { return EncodeBlock(block, kLinearToMuLaw, WAVE_FORMAT_MULAW); }
int ALawToLinearBlock(Block& block) noexcept { return DecodeBlock(block, kALawToLinear); }
int MuLawToLinearBlock(Block& block) noexcept { return DecodeBlock(block, kMuLawToLinear); }
int ALawToMuLawBlock(Block& block) noexcept { return MapBlock(block, kALawToMuLaw, WAVE_FORMAT_MULAW); }
int MuLawToALawBlock(Block& block) noexcept { return MapBlock(block, kMuLawToALaw, WAVE_FORMAT_ALAW); }
// Raw files carry no format of their own; the value only says "done".
int ReverseBitsBlock(Block& block) noexcept { return MapBlock(block, kReverseBits, WAVE_FORMAT_PCM); }

std::optional<Block> DoubleBlock(const Block& block) noexcept {
    if (block.size() > SIZE_MAX / 2) return std::nullopt;
    auto doubled = Block::Allocate(block.size() * 2);
    if (!doubled) return std::nullopt;
    if (!block.empty()) std::memcpy(doubled->data(), block.data(), block.size());
    return doubled;
}

std::optional<Block> HalveBlock(const Block& block) noexcept {
    return Block::CopyOf(block.bytes().first(block.size() / 2));
}
