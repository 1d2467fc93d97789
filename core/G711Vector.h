#pragma once
// AVX2 kernels of the block loops: the same rules as G711Rules.h, computed
// 16 samples at a time. They take counts that are whole multiples of their
// step; the callers do the remainder with the plain loops.

#include <cstddef>
#include <cstdint>

namespace g711vector {

bool Available() noexcept;
inline constexpr std::size_t kEncodeStep = 32;
inline constexpr std::size_t kDecodeStep = 16;

// In place, front to back: samples [0, n) at bytes [0, 2n) -> codes [0, n).
void LinearToALaw(std::uint8_t* bytes, std::size_t samples) noexcept;
void LinearToMuLaw(std::uint8_t* bytes, std::size_t samples) noexcept;
// In place, back to front: codes [0, k) -> samples at bytes [0, 2k). Codes
// after k must already have been expanded (they would be overwritten).
void ALawToLinear(std::uint8_t* bytes, std::size_t codes) noexcept;
void MuLawToLinear(std::uint8_t* bytes, std::size_t codes) noexcept;

}  // namespace g711vector
