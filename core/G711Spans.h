#pragma once
// The codec's block loops over plain byte spans, so that the conversions
// can run them piece by piece over a file. Block functions of G711.h call
// these on the whole block.

#include <cstdint>
#include <span>

namespace g711span {

// First n/2 bytes become the codes of the n/2 little-endian samples.
void LinearToALaw(std::span<std::uint8_t> bytes) noexcept;
void LinearToMuLaw(std::span<std::uint8_t> bytes) noexcept;
// The codes in the first n/2 bytes become n/2 little-endian samples.
void ALawToLinear(std::span<std::uint8_t> bytes) noexcept;
void MuLawToLinear(std::span<std::uint8_t> bytes) noexcept;
void ALawToMuLaw(std::span<std::uint8_t> bytes) noexcept;
void MuLawToALaw(std::span<std::uint8_t> bytes) noexcept;
void ReverseBits(std::span<std::uint8_t> bytes) noexcept;

// The same from `from` into `to`, which holds the result (n/2, 2n or n
// bytes) and may also be `from.data()`. The decoders take the codes alone.
void LinearToALaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept;
void LinearToMuLaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept;
void ALawToLinear(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept;
void MuLawToLinear(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept;
void ALawToMuLaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept;
void MuLawToALaw(std::span<const std::uint8_t> from, std::uint8_t* to) noexcept;

// Vector code (AVX2) is used when the processor has it; tests switch it
// off to check the plain loops too. Returns the previous setting.
bool UseVectorCode(bool enabled) noexcept;

}  // namespace g711span
