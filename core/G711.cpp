// Table-driven G.711 codec. Every table is generated at compile time from
// the rules in G711Rules.h: the 64 Ki-entry encoder tables are indexed by
// the 16-bit pattern of the sample, the others by the code byte. The long
// block loops between linear and G.711 run in vector code where the
// processor has it (G711Vector.cpp); the tables do the rest.

#include "core/G711.h"

#include <array>
#include <atomic>
#include <cstring>

#include "core/G711Rules.h"
#include "core/G711Spans.h"
#include "core/G711Vector.h"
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

std::atomic<bool> g_vectorCode{true};

bool VectorCode() { return g_vectorCode.load(std::memory_order_relaxed) && g711vector::Available(); }

// Packs little-endian samples into one code byte each, front to back: in
// place, byte i is written only after bytes 2i and 2i + 1 have been read.
void Encode(const std::uint8_t* from, std::size_t length, std::uint8_t* to,
            const std::array<std::uint8_t, 65536>& table,
            void (*vector)(const std::uint8_t*, std::uint8_t*, std::size_t)) noexcept {
    const std::size_t samples = length / 2;
    std::size_t i = 0;
    if (VectorCode()) {
        i = samples - samples % g711vector::kEncodeStep;
        vector(from, to, i);
    }
    for (; i < samples; ++i) {
        const unsigned pattern = from[2 * i] | (static_cast<unsigned>(from[2 * i + 1]) << 8);
        to[i] = table[pattern];
    }
}

// Expands codes into little-endian samples, back to front, so that in place
// every code is read before its bytes are overwritten.
void Decode(const std::uint8_t* from, std::size_t codes, std::uint8_t* to, const std::array<std::uint16_t, 256>& table,
            void (*vector)(const std::uint8_t*, std::uint8_t*, std::size_t)) noexcept {
    const std::size_t first = VectorCode() ? codes - codes % g711vector::kDecodeStep : 0;
    for (std::size_t i = codes; i-- > first;) {
        const std::uint16_t sample = table[from[i]];
        to[2 * i] = static_cast<std::uint8_t>(sample);
        to[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    if (first > 0) vector(from, to, first);
}

void Map(std::span<const std::uint8_t> from, std::uint8_t* to, const std::array<std::uint8_t, 256>& table) noexcept {
    for (std::size_t i = from.size(); i-- > 0;) to[i] = table[from[i]];
}

template <void (*Loop)(std::span<std::uint8_t>) noexcept>
int OnBlock(Block& block, int tag) noexcept {
    if (block.empty()) return 0;
    Loop(block.bytes());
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

namespace g711span {

void LinearToALaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept {
    Encode(from.data(), from.size(), to, kLinearToALaw, g711vector::LinearToALaw);
}
void LinearToMuLaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept {
    Encode(from.data(), from.size(), to, kLinearToMuLaw, g711vector::LinearToMuLaw);
}
void ALawToLinear(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept {
    Decode(from.data(), from.size(), to, kALawToLinear, g711vector::ALawToLinear);
}
void MuLawToLinear(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept {
    Decode(from.data(), from.size(), to, kMuLawToLinear, g711vector::MuLawToLinear);
}
void ALawToMuLaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept { Map(from, to, kALawToMuLaw); }
void MuLawToALaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept { Map(from, to, kMuLawToALaw); }

void LinearToALaw(std::span<std::uint8_t> b) noexcept { LinearToALaw(b, b.data()); }
void LinearToMuLaw(std::span<std::uint8_t> b) noexcept { LinearToMuLaw(b, b.data()); }
void ALawToLinear(std::span<std::uint8_t> b) noexcept { ALawToLinear(b.first(b.size() / 2), b.data()); }
void MuLawToLinear(std::span<std::uint8_t> b) noexcept { MuLawToLinear(b.first(b.size() / 2), b.data()); }
void ALawToMuLaw(std::span<std::uint8_t> b) noexcept { Map(b, b.data(), kALawToMuLaw); }
void MuLawToALaw(std::span<std::uint8_t> b) noexcept { Map(b, b.data(), kMuLawToALaw); }
void ReverseBits(std::span<std::uint8_t> b) noexcept { Map(b, b.data(), kReverseBits); }

bool UseVectorCode(bool enabled) noexcept { return g_vectorCode.exchange(enabled); }

}  // namespace g711span

int LinearToALawBlock(Block& block) noexcept { return OnBlock<g711span::LinearToALaw>(block, WAVE_FORMAT_ALAW); }
int LinearToMuLawBlock(Block& block) noexcept { return OnBlock<g711span::LinearToMuLaw>(block, WAVE_FORMAT_MULAW); }
int ALawToLinearBlock(Block& block) noexcept { return OnBlock<g711span::ALawToLinear>(block, WAVE_FORMAT_PCM); }
int MuLawToLinearBlock(Block& block) noexcept { return OnBlock<g711span::MuLawToLinear>(block, WAVE_FORMAT_PCM); }
int ALawToMuLawBlock(Block& block) noexcept { return OnBlock<g711span::ALawToMuLaw>(block, WAVE_FORMAT_MULAW); }
int MuLawToALawBlock(Block& block) noexcept { return OnBlock<g711span::MuLawToALaw>(block, WAVE_FORMAT_ALAW); }
// Raw files carry no format of their own; the value only says "done".
int ReverseBitsBlock(Block& block) noexcept { return OnBlock<g711span::ReverseBits>(block, WAVE_FORMAT_PCM); }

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
