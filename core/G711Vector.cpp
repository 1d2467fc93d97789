#include "core/G711Vector.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PEL_HAVE_X86 1
#endif

namespace g711vector {

#ifdef PEL_HAVE_X86

namespace {

#define PEL_AVX2 __attribute__((target("avx2")))

// Number of segment ends (255, 511 ... 16383) below each lane of `m`
// (0 <= m <= 32767): the segment of m.
// For 16-bit lanes v (read as unsigned, below 2^16): floor(log2 v) and the
// four bits after the leading one, as (exponent + 127) << 4 | bits minus
// (127 + 7) << 4, taken from the single-precision form of v (exact). That
// is the G.711 segment and step of v for v >= 128: ((e - 7) << 4) | ((v >>
// (e - 4)) & 15). Lanes below 128 give 0 (saturated).
PEL_AVX2 inline __m256i SegmentAndStep(__m256i v) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi32((127 + 7) << 4);
    // unpack and pack are inverses within each 128-bit half: the order stays.
    const __m256i lo = _mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(v, zero)));
    const __m256i hi = _mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(v, zero)));
    return _mm256_packus_epi32(_mm256_sub_epi32(_mm256_srli_epi32(lo, 19), bias),
                               _mm256_sub_epi32(_mm256_srli_epi32(hi, 19), bias));
}

// 16 samples -> 16 A-law codes (one per 16-bit lane).
PEL_AVX2 inline __m256i ALawCodes(__m256i x) {
    const __m256i neg = _mm256_srai_epi16(x, 15);
    // x >= 0: m = x; x < 0: m = -x - 8, at least 0 (-32768 gives 32760).
    const __m256i m = _mm256_subs_epu16(_mm256_abs_epi16(x), _mm256_and_si256(neg, _mm256_set1_epi16(8)));
    // Segments 0 and 1 (m < 512) are m >> 4; above, segment and step.
    const __m256i low = _mm256_min_epu16(_mm256_srli_epi16(m, 4), _mm256_set1_epi16(31));
    const __m256i code = _mm256_max_epu16(low, SegmentAndStep(m));
    const __m256i mask = _mm256_xor_si256(_mm256_set1_epi16(0xD5), _mm256_and_si256(neg, _mm256_set1_epi16(0x80)));
    return _mm256_xor_si256(code, mask);
}

// 16 samples -> 16 mu-law codes.
PEL_AVX2 inline __m256i MuLawCodes(__m256i x) {
    const __m256i neg = _mm256_srai_epi16(x, 15);
    // v = |x| + 132, from 132 to 32900; beyond 32767 the loudest code (0x7F
    // before the mask), which the segment-and-step value exceeds there.
    const __m256i v = _mm256_add_epi16(_mm256_abs_epi16(x), _mm256_set1_epi16(132));
    const __m256i code = _mm256_min_epu16(SegmentAndStep(v), _mm256_set1_epi16(0x7F));
    const __m256i mask = _mm256_xor_si256(_mm256_set1_epi16(0xFF), _mm256_and_si256(neg, _mm256_set1_epi16(0x80)));
    return _mm256_xor_si256(code, mask);
}

// A 16-byte table in both 128-bit halves, for per-lane lookups.
PEL_AVX2 inline __m256i Table16(const unsigned char (&b)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
}

// 16 codes (one per 16-bit lane) -> 16 samples.
PEL_AVX2 inline __m256i ALawSamples(__m256i a) {
    // 2^max(seg - 1, 0) in the low byte; index 0x80 clears the high byte.
    static const unsigned char kFactor[16] = {1, 1, 2, 4, 8, 16, 32, 64, 0, 0, 0, 0, 0, 0, 0, 0};
    const __m256i ax = _mm256_xor_si256(a, _mm256_set1_epi16(0x55));
    const __m256i t = _mm256_slli_epi16(_mm256_and_si256(ax, _mm256_set1_epi16(0x0F)), 4);
    const __m256i seg = _mm256_and_si256(_mm256_srli_epi16(ax, 4), _mm256_set1_epi16(7));
    const __m256i above0 = _mm256_and_si256(_mm256_cmpgt_epi16(seg, _mm256_setzero_si256()), _mm256_set1_epi16(0x100));
    const __m256i base = _mm256_add_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(8)), above0);
    const __m256i factor = _mm256_shuffle_epi8(Table16(kFactor), _mm256_or_si256(seg, _mm256_set1_epi16(short(0x8000))));
    const __m256i mag = _mm256_mullo_epi16(base, factor);
    const __m256i negative = _mm256_cmpeq_epi16(_mm256_and_si256(ax, _mm256_set1_epi16(0x80)), _mm256_setzero_si256());
    return _mm256_sub_epi16(_mm256_xor_si256(mag, negative), negative);
}

PEL_AVX2 inline __m256i MuLawSamples(__m256i u) {
    static const unsigned char kFactor[16] = {1, 2, 4, 8, 16, 32, 64, 128, 0, 0, 0, 0, 0, 0, 0, 0};
    const __m256i ux = _mm256_xor_si256(u, _mm256_set1_epi16(0xFF));
    const __m256i t = _mm256_add_epi16(_mm256_slli_epi16(_mm256_and_si256(ux, _mm256_set1_epi16(0x0F)), 3),
                                       _mm256_set1_epi16(132));
    const __m256i seg = _mm256_and_si256(_mm256_srli_epi16(ux, 4), _mm256_set1_epi16(7));
    const __m256i factor = _mm256_shuffle_epi8(Table16(kFactor), _mm256_or_si256(seg, _mm256_set1_epi16(short(0x8000))));
    const __m256i d = _mm256_sub_epi16(_mm256_mullo_epi16(t, factor), _mm256_set1_epi16(132));
    const __m256i negative = _mm256_cmpeq_epi16(_mm256_and_si256(ux, _mm256_set1_epi16(0x80)), _mm256_set1_epi16(0x80));
    return _mm256_sub_epi16(_mm256_xor_si256(d, negative), negative);
}

template <__m256i (*Codes)(__m256i)>
PEL_AVX2 void Encode(const std::uint8_t* from, std::uint8_t* to, std::size_t samples) {
    for (std::size_t i = 0; i + 32 <= samples; i += 32) {
        // Both loads come before the store, which (in place) lies at or below them.
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 2 * i));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 2 * i + 32));
        const __m256i packed = _mm256_packus_epi16(Codes(x0), Codes(x1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
}

template <__m256i (*Samples)(__m256i)>
PEL_AVX2 void Decode(const std::uint8_t* from, std::uint8_t* to, std::size_t codes) {
    for (std::size_t j = codes - codes % 16; j >= 16;) {
        j -= 16;
        // The 16 codes are read before their 32 sample bytes (in place at or above them) are written.
        const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * j), Samples(c));
    }
}

}  // namespace

bool Available() noexcept {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
void LinearToALaw(const std::uint8_t* f, std::uint8_t* t, std::size_t n) noexcept { Encode<ALawCodes>(f, t, n); }
void LinearToMuLaw(const std::uint8_t* f, std::uint8_t* t, std::size_t n) noexcept { Encode<MuLawCodes>(f, t, n); }
void ALawToLinear(const std::uint8_t* f, std::uint8_t* t, std::size_t n) noexcept { Decode<ALawSamples>(f, t, n); }
void MuLawToLinear(const std::uint8_t* f, std::uint8_t* t, std::size_t n) noexcept { Decode<MuLawSamples>(f, t, n); }

#else

bool Available() noexcept { return false; }
void LinearToALaw(const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}
void LinearToMuLaw(const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}
void ALawToLinear(const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}
void MuLawToLinear(const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}

#endif

}  // namespace g711vector
