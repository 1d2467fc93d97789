#pragma once
// The format record shared by every layer, and the format tags the system knows.

#include <cstdint>

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_ALAW = 6;
inline constexpr std::uint16_t WAVE_FORMAT_MULAW = 7;

// The 18-byte wave format record, field for field as it is stored
// (little-endian) in a "fmt " chunk. A tag of 0 means "no accepted sound".
struct WAVEFORMATEX {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;

    friend bool operator==(const WAVEFORMATEX&, const WAVEFORMATEX&) = default;
};

inline constexpr std::size_t kWaveFormatExSize = 18;
