#pragma once
// ITU-T G.711 sample codec: 16-bit linear samples to and from A-law and
// mu-law codes (in their stored form: A-law with even bits inverted, mu-law
// complemented), direct transcoding between the laws, and the bit reversal
// of raw G.711 files. Pure functions; block functions work in place.

#include <cstdint>
#include <optional>

#include "core/Block.h"

std::uint8_t LinearToALaw(std::int16_t x) noexcept;
std::int16_t ALawToLinear(std::uint8_t a) noexcept;
std::uint8_t LinearToMuLaw(std::int16_t x) noexcept;
std::int16_t MuLawToLinear(std::uint8_t u) noexcept;
std::uint8_t ALawToMuLaw(std::uint8_t a) noexcept;
std::uint8_t MuLawToALaw(std::uint8_t u) noexcept;
std::uint8_t ReverseBits(std::uint8_t b) noexcept;

// In-place block functions. Each returns the format tag of what the block
// now holds, or 0 (block untouched) when the block is empty.
int LinearToALawBlock(Block& block) noexcept;   // first n/2 bytes: codes
int LinearToMuLawBlock(Block& block) noexcept;
int ALawToLinearBlock(Block& block) noexcept;   // first half codes -> whole block samples
int MuLawToLinearBlock(Block& block) noexcept;
int ALawToMuLawBlock(Block& block) noexcept;
int MuLawToALawBlock(Block& block) noexcept;
int ReverseBitsBlock(Block& block) noexcept;

// New blocks: twice the size with the first half a copy, or the first half.
// None when memory runs out.
std::optional<Block> DoubleBlock(const Block& block) noexcept;
std::optional<Block> HalveBlock(const Block& block) noexcept;
