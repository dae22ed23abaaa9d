// Compressed data holds a byte 0x01 every few dozen bytes, so searching for
// the 0x01 alone stops far more often than there are start codes; the
// vector search tests all three bytes of the prefix at once.

#include "container/prefix_search.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PREFIX_SEARCH_X86 1
#endif

namespace {

// Slice codes are 0x01 .. 0xAF: code - 1 (wrapping) is at most 0xAE.
inline bool Slice(uint8_t code) { return (uint8_t)(code - 1) <= 0xAE; }

template <bool kSkipSlices>
size_t FindScalar(const uint8_t *d, size_t from, size_t to)
{
    size_t j = from;
    while (j < to) {
        const uint8_t *one = static_cast<const uint8_t *>(memchr(d + j, 1, to - j));
        if (!one)
            return to;
        size_t k = (size_t)(one - d);
        if (d[k - 1] == 0 && d[k - 2] == 0 && !(kSkipSlices && Slice(d[k + 1])))
            return k;
        j = k + 1;
    }
    return to;
}

#ifdef PREFIX_SEARCH_X86

// Each vector step tests all three bytes of the prefix at once, from three
// overlapping loads (which cost less here than carrying the zero bytes of
// one load's mask into the next step). Without slices, a hit also needs
// the code byte after the 0x01 outside 0x01 .. 0xAF (unsigned: code - 1
// above 0xAE), tested in the same step for every place: a branch on the
// slice codes, met every few hundred bytes, missed its guess so often that
// the search took twice as long.
template <bool kSkipSlices>
size_t FindSse2(const uint8_t *d, size_t from, size_t to)
{
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), last = _mm_set1_epi8((char)0xAE);
    size_t j = from;
    for (; j + 16 <= to; j += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + j - 2));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + j - 1));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + j));
        __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, b), zero), _mm_cmpeq_epi8(c, one));
        if (kSkipSlices) {
            __m128i code = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + j + 1)), one);
            hit = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_min_epu8(code, last), code), hit);
        }
        if (unsigned bits = (unsigned)_mm_movemask_epi8(hit))
            return j + (size_t)__builtin_ctz(bits);
    }
    return FindScalar<kSkipSlices>(d, j, to);
}

template <bool kSkipSlices>
__attribute__((target("avx2"))) size_t FindAvx2(const uint8_t *d, size_t from, size_t to)
{
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1), last = _mm256_set1_epi8((char)0xAE);
    size_t j = from;
    for (; j + 32 <= to; j += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + j - 2));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + j - 1));
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + j));
        __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, b), zero), _mm256_cmpeq_epi8(c, one));
        if (kSkipSlices) {
            __m256i code = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + j + 1)), one);
            hit = _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(code, last), code), hit);
        }
        if (unsigned bits = (unsigned)_mm256_movemask_epi8(hit))
            return j + (size_t)__builtin_ctz(bits);
    }
    return FindSse2<kSkipSlices>(d, j, to);
}

// 64 places a step, the tests straight into bit masks.
template <bool kSkipSlices>
__attribute__((target("avx512f,avx512bw"))) size_t FindAvx512(const uint8_t *d, size_t from, size_t to)
{
    const __m512i one = _mm512_set1_epi8(1), last = _mm512_set1_epi8((char)0xAE);
    size_t j = from;
    for (; j + 64 <= to; j += 64) {
        __m512i ab = _mm512_or_si512(_mm512_loadu_si512(d + j - 2), _mm512_loadu_si512(d + j - 1));
        __mmask64 hit = _mm512_mask_cmpeq_epi8_mask(_mm512_testn_epi8_mask(ab, ab), _mm512_loadu_si512(d + j), one);
        if (kSkipSlices)
            hit &= _mm512_cmpgt_epu8_mask(_mm512_sub_epi8(_mm512_loadu_si512(d + j + 1), one), last);
        if (hit)
            return j + (size_t)__builtin_ctzll(hit);
    }
    return FindAvx2<kSkipSlices>(d, j, to);
}

template <bool kSkipSlices>
PrefixFinder Choose(int variant)
{
    static const PrefixFinder all[] = {FindAvx512<kSkipSlices>, FindAvx2<kSkipSlices>, FindSse2<kSkipSlices>,
                                       FindScalar<kSkipSlices>};
    return all[variant];
}

int Supported()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return 4;
    return __builtin_cpu_supports("avx2") ? 3 : 2;
}

#else

template <bool kSkipSlices>
PrefixFinder Choose(int)
{
    return FindScalar<kSkipSlices>;
}

int Supported() { return 1; }

#endif

}  // namespace

std::vector<PrefixFinders> PrefixSearchVariants()
{
    // Fastest first; the ones this processor lacks left out.
    int n = Supported();
    std::vector<PrefixFinders> variants;
    for (int v = 4 - n; v < 4; v++)
        variants.push_back({Choose<false>(v), Choose<true>(v)});
    return variants;
}

size_t FindPrefixOne(const uint8_t *d, size_t from, size_t to)
{
    static const PrefixFinder find = PrefixSearchVariants().front().prefixOne;
    return find(d, from, to);
}

size_t FindPrefixOneNotSlice(const uint8_t *d, size_t from, size_t to)
{
    static const PrefixFinder find = PrefixSearchVariants().front().notSlice;
    return find(d, from, to);
}
