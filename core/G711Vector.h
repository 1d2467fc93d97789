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

// Front to back: samples at `from` [0, 2n) -> codes at `to` [0, n). `to`
// may be `from` (in place).
void LinearToALaw(const std::uint8_t* from, std::uint8_t* to, std::size_t samples) noexcept;
void LinearToMuLaw(const std::uint8_t* from, std::uint8_t* to, std::size_t samples) noexcept;
// Back to front: codes at `from` [0, k) -> samples at `to` [0, 2k). `to`
// may be `from` (in place); codes after k must then already have been
// expanded (they would be overwritten).
void ALawToLinear(const std::uint8_t* from, std::uint8_t* to, std::size_t codes) noexcept;
void MuLawToLinear(const std::uint8_t* from, std::uint8_t* to, std::size_t codes) noexcept;

}  // namespace g711vector
