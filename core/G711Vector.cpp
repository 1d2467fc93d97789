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
PEL_AVX2 inline __m256i Above(__m256i m, short end) { return _mm256_cmpgt_epi16(m, _mm256_set1_epi16(end)); }

PEL_AVX2 inline __m256i SegmentOf(__m256i m) {
    // Each comparison gives -1 where m lies beyond that end; summed as a tree.
    const __m256i a = _mm256_add_epi16(Above(m, 0x00FF), Above(m, 0x01FF));
    const __m256i b = _mm256_add_epi16(Above(m, 0x03FF), Above(m, 0x07FF));
    const __m256i c = _mm256_add_epi16(Above(m, 0x0FFF), Above(m, 0x1FFF));
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, Above(m, 0x3FFF)));
    return _mm256_sub_epi16(_mm256_setzero_si256(), sum);
}

// Per-lane 16-bit value picked by the segment (0-7) from a table whose
// bytes 0-7 are the low bytes and 8-15 the high bytes.
PEL_AVX2 inline __m256i PickBySegment(__m256i table, __m256i seg) {
    const __m256i index = _mm256_add_epi16(_mm256_mullo_epi16(seg, _mm256_set1_epi16(0x0101)),
                                           _mm256_set1_epi16(0x0800));
    return _mm256_shuffle_epi8(table, index);
}

PEL_AVX2 inline __m256i Table16(const unsigned char (&b)[16]) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return _mm256_broadcastsi128_si256(t);
}

// 16 samples -> 16 A-law codes (one per 16-bit lane).
PEL_AVX2 inline __m256i ALawCodes(__m256i x) {
    // 2^(16 - shift), shift = max(seg + 3, 4): m >> shift as a high multiply.
    static const unsigned char kFactor[16] = {0, 0, 0, 0, 0, 0, 128, 64, 16, 16, 8, 4, 2, 1, 0, 0};
    const __m256i neg = _mm256_srai_epi16(x, 15);
    // x >= 0: m = x; x < 0: m = -x - 8, at least 0 (-32768 gives 32760).
    const __m256i m = _mm256_subs_epu16(_mm256_abs_epi16(x), _mm256_and_si256(neg, _mm256_set1_epi16(8)));
    const __m256i seg = SegmentOf(m);
    const __m256i q = _mm256_and_si256(_mm256_mulhi_epu16(m, PickBySegment(Table16(kFactor), seg)),
                                       _mm256_set1_epi16(0x0F));
    const __m256i mask = _mm256_xor_si256(_mm256_set1_epi16(0xD5), _mm256_and_si256(neg, _mm256_set1_epi16(0x80)));
    return _mm256_xor_si256(_mm256_or_si256(_mm256_slli_epi16(seg, 4), q), mask);
}

// 16 samples -> 16 mu-law codes.
PEL_AVX2 inline __m256i MuLawCodes(__m256i x) {
    // 2^(16 - (seg + 3)).
    static const unsigned char kFactor[16] = {0, 0, 0, 0, 0, 0, 128, 64, 32, 16, 8, 4, 2, 1, 0, 0};
    const __m256i neg = _mm256_srai_epi16(x, 15);
    const __m256i v = _mm256_add_epi16(_mm256_abs_epi16(x), _mm256_set1_epi16(132));  // up to 32900, unsigned
    const __m256i clip = _mm256_srai_epi16(v, 15);                                     // v > 32767
    const __m256i vm = _mm256_min_epu16(v, _mm256_set1_epi16(0x7FFF));
    const __m256i seg = SegmentOf(vm);
    const __m256i q = _mm256_and_si256(_mm256_mulhi_epu16(vm, PickBySegment(Table16(kFactor), seg)),
                                       _mm256_set1_epi16(0x0F));
    const __m256i code = _mm256_blendv_epi8(_mm256_or_si256(_mm256_slli_epi16(seg, 4), q),
                                            _mm256_set1_epi16(0x7F), clip);
    const __m256i mask = _mm256_xor_si256(_mm256_set1_epi16(0xFF), _mm256_and_si256(neg, _mm256_set1_epi16(0x80)));
    return _mm256_xor_si256(code, mask);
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
PEL_AVX2 void Encode(std::uint8_t* p, std::size_t samples) {
    for (std::size_t i = 0; i + 32 <= samples; i += 32) {
        // Both loads come before the store, which lies at or below them.
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2 * i));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2 * i + 32));
        const __m256i packed = _mm256_packus_epi16(Codes(x0), Codes(x1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
}

template <__m256i (*Samples)(__m256i)>
PEL_AVX2 void Decode(std::uint8_t* p, std::size_t codes) {
    for (std::size_t j = codes - codes % 16; j >= 16;) {
        j -= 16;
        // The 16 codes are read before their 32 sample bytes, at or above them, are written.
        const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 2 * j), Samples(c));
    }
}

}  // namespace

bool Available() noexcept {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
void LinearToALaw(std::uint8_t* p, std::size_t n) noexcept { Encode<ALawCodes>(p, n); }
void LinearToMuLaw(std::uint8_t* p, std::size_t n) noexcept { Encode<MuLawCodes>(p, n); }
void ALawToLinear(std::uint8_t* p, std::size_t n) noexcept { Decode<ALawSamples>(p, n); }
void MuLawToLinear(std::uint8_t* p, std::size_t n) noexcept { Decode<MuLawSamples>(p, n); }

#else

bool Available() noexcept { return false; }
void LinearToALaw(std::uint8_t*, std::size_t) noexcept {}
void LinearToMuLaw(std::uint8_t*, std::size_t) noexcept {}
void ALawToLinear(std::uint8_t*, std::size_t) noexcept {}
void MuLawToLinear(std::uint8_t*, std::size_t) noexcept {}

#endif

}  // namespace g711vector
