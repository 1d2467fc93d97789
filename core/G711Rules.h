/*
 * Converts single samples and codes by arithmetic. A magnitude is split into a segment, its
 * power-of-two range, and a four-bit step within it, packed as segment * 16 + step; a final XOR
 * sets the sign bit and the stored inversion together. Transcoding skips the linear sample and
 * maps the 7-bit index straight across.
 */
#pragma once
// The G.711 rules written out as plain constexpr code. The fast tables of
// G711.cpp are generated from these at compile time, so the tables cannot
// drift from the rules.

#include <cstdint>

namespace g711rules {

inline constexpr int kSegmentEnd[8] = {0x00FF, 0x01FF, 0x03FF, 0x07FF,
                                       0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF};
inline constexpr int kMuLawBias = 0x84;
inline constexpr std::uint8_t kALawEvenBits = 0x55;
inline constexpr std::uint8_t kALawPositiveMask = 0xD5;
inline constexpr std::uint8_t kALawNegativeMask = 0x55;
inline constexpr std::uint8_t kMuLawPositiveMask = 0xFF;
inline constexpr std::uint8_t kMuLawNegativeMask = 0x7F;

// The first segment whose end is not below `v`; 8 when there is none.
constexpr int SegmentOf(int v) {
    for (int i = 0; i < 8; ++i) {
        if (v <= kSegmentEnd[i]) return i;
    }
    return 8;
}

constexpr std::uint8_t LinearToALaw(std::int16_t x) {
    int m = x;
    std::uint8_t mask = kALawPositiveMask;
    if (x < 0) {
        mask = kALawNegativeMask;
        // -1 to -7 would fall below zero here and are held at 0; -32768 becomes 32760, still in
        // segment 7.
        m = -m - 8;
        if (m < 0) m = 0;
    }
    const int seg = SegmentOf(m);  // m <= 32767, so seg <= 7
    // 1000 lies in segment 2 with step (1000 >> 5) & 15 = 15, so its code is 0x2F ^ 0xD5 = 0xFA.
    const int q = seg < 2 ? (m >> 4) & 0x0F : (m >> (seg + 3)) & 0x0F;
    return static_cast<std::uint8_t>(((seg << 4) | q) ^ mask);
}

constexpr std::int16_t ALawToLinear(std::uint8_t a) {
    const int ax = a ^ kALawEvenBits;
    int t = (ax & 0x0F) << 4;
    const int seg = (ax >> 4) & 7;
    if (seg == 0) {
        t += 8;
    } else if (seg == 1) {
        t += 0x108;
    } else {
        // Restores the leading bit and adds half a step before scaling: 0xFA gives (240 + 264) <<
        // 1 = 1008.
        t = (t + 0x108) << (seg - 1);
    }
    return static_cast<std::int16_t>((ax & 0x80) ? t : -t);
}

constexpr std::uint8_t LinearToMuLaw(std::int16_t x) {
    int v = 0;
    std::uint8_t mask = 0;
    if (x < 0) {
        v = kMuLawBias - x;
        mask = kMuLawNegativeMask;
    } else {
        v = x + kMuLawBias;
        mask = kMuLawPositiveMask;
    }
    const int seg = SegmentOf(v);
    // Reached beyond 32635 in either direction, where the bias lifts the magnitude past 0x7FFF.
    if (seg > 7) return static_cast<std::uint8_t>(0x7F ^ mask);  // clip to the loudest code
    // 1000 becomes 1132 with the bias: segment 3, step 1, code 0x31 ^ 0xFF = 0xCE.
    return static_cast<std::uint8_t>(((seg << 4) | ((v >> (seg + 3)) & 0x0F)) ^ mask);
}

constexpr std::int16_t MuLawToLinear(std::uint8_t u) {
    const int ux = static_cast<std::uint8_t>(~u);
    int t = ((ux & 0x0F) << 3) + kMuLawBias;
    t <<= (ux >> 4) & 7;
    // Takes the encoder's bias off again: 0xCE gives (140 << 3) - 132 = 988.
    return static_cast<std::int16_t>((ux & 0x80) ? kMuLawBias - t : t - kMuLawBias);
}

// The G.711 conversion tables between the 7-bit magnitude indexes.
constexpr int ALawIndexToMuLawIndex(int m) {
    if (m <= 7) return 2 * m + 1;
    if (m <= 23) return m + 8;
    // Pairs share one result, 24 and 25 both giving 32, so the way back cannot restore both.
    if (m <= 31) return 32 + (m - 24) / 2;
    if (m <= 44) return m + 4;
    if (m == 45) return 48;
    if (m <= 47) return 49;
    if (m <= 62) return m + 2;
    if (m == 63) return 64;
    if (m <= 78) return m + 1;
    return m;
}

constexpr int MuLawIndexToALawIndex(int m) {
    if (m <= 15) return m / 2;
    if (m <= 32) return m - 8;
    if (m == 33) return 26;
    if (m == 34) return 28;
    if (m == 35) return 30;
    if (m <= 47) return m - 4;
    if (m == 48) return 45;
    if (m <= 63) return m - 2;
    if (m <= 79) return m - 1;
    return m;
}

constexpr std::uint8_t ALawToMuLaw(std::uint8_t a) {
    // 0xFA has index 47, which maps to 49 and gives 0xCE, the code 1000 gets directly.
    const int mu = ALawIndexToMuLawIndex((a ^ kALawEvenBits) & 0x7F);
    return static_cast<std::uint8_t>((a & 0x80 ? kMuLawPositiveMask : kMuLawNegativeMask) ^ mu);
}

constexpr std::uint8_t MuLawToALaw(std::uint8_t u) {
    const int ma = MuLawIndexToALawIndex(static_cast<std::uint8_t>(~u) & 0x7F);
    return static_cast<std::uint8_t>((u & 0x80 ? kALawPositiveMask : kALawNegativeMask) ^ ma);
}

constexpr std::uint8_t ReverseBits(std::uint8_t b) {
    int r = 0;
    // All eight rounds are needed even once b is 0: 0x01 must end as 0x80.
    for (int i = 0; i < 8; ++i) {
        r = (r << 1) | (b & 1);
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return static_cast<std::uint8_t>(r);
}

}  // namespace g711rules
