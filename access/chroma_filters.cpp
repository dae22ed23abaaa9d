// Chroma interpolation to 4:4:4 with fixed FIR filters; source indexes are
// clamped so that the filters never read outside the source plane.

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "access/access.h"
#include "access/chroma_rows.h"
#include "decoder/decoder.h"

namespace {

inline unsigned char Out(int sum)
{
    return Saturate((sum + 128) >> 8);
}

inline int Clamp(int k, int lo, int hi)
{
    return k < lo ? lo : k > hi ? hi : k;
}

// Vertical taps, in source row order, and the first tap's row relative to j.
const int kFrameEven[6] = {3, -16, 67, 227, -32, 7};   // row 2j: s(j-3) .. s(j+2)
const int kFrameOdd[6] = {7, -32, 227, 67, -16, 3};    // row 2j+1: s(j-2) .. s(j+3)
const int kTopEven[6] = {1, -7, 30, 248, -21, 5};      // row 2j: t(j-6) .. t(j+4), step 2
const int kTopOdd[6] = {7, -35, 194, 110, -24, 4};     // row 2j+2: t(j-4) .. t(j+6)
const int kBottomEven[6] = {4, -24, 110, 194, -35, 7}; // row 2j+1: b(j-5) .. b(j+5)
const int kBottomOdd[6] = {5, -21, 248, 30, -7, 1};    // row 2j+3: b(j-3) .. b(j+7)

// One destination row from six source rows, sample by sample.
void CombinePlain(const unsigned char *const s[6], const int k[6], unsigned char *d, int w, int x)
{
    for (; x < w; x++)
        d[x] = Out(k[0] * s[0][x] + k[1] * s[1][x] + k[2] * s[2][x] + k[3] * s[3][x] + k[4] * s[4][x] + k[5] * s[5][x]);
}

#if defined(__x86_64__) && defined(__GNUC__)

// The same 16 samples a step: two rows' samples side by side as 16-bit
// pairs, so that one multiply-add applies two taps (the sums need 32 bits).
__attribute__((target("avx2"))) void CombineAvx2(const unsigned char *const s[6], const int k[6], unsigned char *d,
                                                 int w)
{
    __m256i taps[3];
    for (int p = 0; p < 3; p++)
        taps[p] = _mm256_set1_epi32((int)((uint32_t)k[2 * p + 1] << 16 | (uint16_t)k[2 * p]));
    const __m256i round = _mm256_set1_epi32(128);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        __m256i lo = round, hi = round;
        for (int p = 0; p < 3; p++) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s[2 * p] + x));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s[2 * p + 1] + x));
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), taps[p]));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), taps[p]));
        }
        lo = _mm256_srai_epi32(lo, 8);
        hi = _mm256_srai_epi32(hi, 8);
        // The saturating packs clamp to 0 .. 255 as Saturate does.
        __m128i l16 = _mm_packs_epi32(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
        __m128i h16 = _mm_packs_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_packus_epi16(l16, h16));
    }
    CombinePlain(s, k, d, w, x);
}

void CombineAny(const unsigned char *const s[6], const int k[6], unsigned char *d, int w)
{
    CombinePlain(s, k, d, w, 0);
}

using Combiner = void (*)(const unsigned char *const[6], const int[6], unsigned char *, int);

Combiner ChooseCombine()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? CombineAvx2 : CombineAny;
}

void Combine(const unsigned char *const s[6], const int k[6], unsigned char *d, int w)
{
    static const Combiner combine = ChooseCombine();
    combine(s, k, d, w);
}

#else

void Combine(const unsigned char *const s[6], const int k[6], unsigned char *d, int w)
{
    CombinePlain(s, k, d, w, 0);
}

#endif

#if defined(__x86_64__) && defined(__GNUC__)

// Six taps at source offsets first .. first + 5 of 16 samples from i on,
// two taps per multiply-add as in CombineAvx2.
__attribute__((target("avx2"))) inline __m128i SixTaps(const unsigned char *s, int i, int first, const int k[6])
{
    __m256i lo = _mm256_set1_epi32(128), hi = lo;
    for (int p = 0; p < 3; p++) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + first + 2 * p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + first + 2 * p + 1));
        __m256i taps = _mm256_set1_epi32((int)((uint32_t)k[2 * p + 1] << 16 | (uint16_t)k[2 * p]));
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), taps));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), taps));
    }
    lo = _mm256_srai_epi32(lo, 8);
    hi = _mm256_srai_epi32(hi, 8);
    return _mm_packus_epi16(_mm_packs_epi32(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1)),
                            _mm_packs_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1)));
}

const int kMpeg2Odd[6] = {21, -52, 159, 159, -52, 21};  // s(i-2) .. s(i+3)
const int kMpeg1Even[6] = {5, -21, 70, 228, -37, 11};   // s(i-3) .. s(i+2)
const int kMpeg1Odd[6] = {11, -37, 228, 70, -21, 5};    // s(i-2) .. s(i+3)

// Source columns from i on, 16 a step while every tap stays inside the
// row's w samples; returns the first column not done.
__attribute__((target("avx2"))) int HorizontalAvx2(const unsigned char *s, unsigned char *d, int i, int hi, int w,
                                                   bool mpeg2)
{
    for (; i + 16 <= hi && i + 19 <= w; i += 16) {
        __m128i even = mpeg2 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)) : SixTaps(s, i, -3, kMpeg1Even);
        __m128i odd = SixTaps(s, i, -2, mpeg2 ? kMpeg2Odd : kMpeg1Odd);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * i), _mm_unpacklo_epi8(even, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * i + 16), _mm_unpackhi_epi8(even, odd));
    }
    return i;
}

int HorizontalNone(const unsigned char *, unsigned char *, int i, int, int, bool)
{
    return i;
}

using HorizontalStep = int (*)(const unsigned char *, unsigned char *, int, int, int, bool);

HorizontalStep ChooseHorizontal()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? HorizontalAvx2 : HorizontalNone;
}

#else

using HorizontalStep = int (*)(const unsigned char *, unsigned char *, int, int, int, bool);

HorizontalStep ChooseHorizontal()
{
    return [](const unsigned char *, unsigned char *, int i, int, int, bool) { return i; };
}

#endif

// Horizontal taps of source column i, at the edges through clamped indexes.
struct Taps {
    const unsigned char *s;
    int w;
    int operator()(int k) const { return s[Clamp(k, 0, w - 1)]; }
};

inline void HorizontalEdge(const Taps &at, unsigned char *d, int i, bool mpeg2)
{
    if (mpeg2) {
        d[2 * i] = at.s[i];
        d[2 * i + 1] = Out(21 * at(i - 2) - 52 * at(i - 1) + 159 * at(i) + 159 * at(i + 1) - 52 * at(i + 2) + 21 * at(i + 3));
    } else {
        d[2 * i] = Out(5 * at(i - 3) - 21 * at(i - 2) + 70 * at(i - 1) + 228 * at(i) - 37 * at(i + 1) + 11 * at(i + 2));
        d[2 * i + 1] = Out(11 * at(i - 2) - 37 * at(i - 1) + 228 * at(i) + 70 * at(i + 1) - 21 * at(i + 2) + 5 * at(i + 3));
    }
}

}  // namespace

SAMPLE_LOOP void HorizontalFilterRow(const DecoderFrame &frame, const unsigned char *s, unsigned char *d)
{
    int w = frame.codedWidth / 2;
    bool mpeg2 = frame.mpeg2 != 0;
    Taps at{s, w};
    // Columns 3 .. w - 4 have all their taps inside the row.
    int lo = w < 3 ? w : 3, hi = w - 3 > lo ? w - 3 : lo;
    for (int i = 0; i < lo; i++)
        HorizontalEdge(at, d, i, mpeg2);
    static const HorizontalStep vector = ChooseHorizontal();
    int from = vector(s, d, lo, hi, w, mpeg2);
    if (mpeg2) {
        for (int i = from; i < hi; i++) {
            d[2 * i] = s[i];
            d[2 * i + 1] = Out(21 * s[i - 2] - 52 * s[i - 1] + 159 * s[i] + 159 * s[i + 1] - 52 * s[i + 2] + 21 * s[i + 3]);
        }
    } else {
        for (int i = from; i < hi; i++) {
            d[2 * i] = Out(5 * s[i - 3] - 21 * s[i - 2] + 70 * s[i - 1] + 228 * s[i] - 37 * s[i + 1] + 11 * s[i + 2]);
            d[2 * i + 1] = Out(11 * s[i - 2] - 37 * s[i - 1] + 228 * s[i] + 70 * s[i + 1] - 21 * s[i + 2] + 5 * s[i + 3]);
        }
    }
    for (int i = hi; i < w; i++)
        HorizontalEdge(at, d, i, mpeg2);
}

void VerticalFilterRow(const DecoderFrame &frame, const unsigned char *source, int row, unsigned char *d)
{
    int w = frame.codedWidth / 2;
    int h = frame.codedHeight / 2;
    const int *k;
    int first, step, lo, hi;
    if (frame.progressiveFrame) {
        int j = row / 2;
        k = row % 2 ? kFrameOdd : kFrameEven;
        first = row % 2 ? j - 2 : j - 3;
        step = 1;
        lo = 0;
        hi = h - 1;
    } else {
        // The two fields are filtered apart; j is the even source row of the step.
        switch (row % 4) {
        case 0: k = kTopEven; first = row / 2 - 6; break;
        case 2: k = kTopOdd; first = (row - 2) / 2 - 4; break;
        case 1: k = kBottomEven; first = (row - 1) / 2 - 5; break;
        default: k = kBottomOdd; first = (row - 3) / 2 - 3; break;
        }
        step = 2;
        bool top = row % 2 == 0;
        lo = top ? 0 : 1;
        hi = top ? h - 2 : h - 1;
    }
    const unsigned char *taps[6];
    for (int t = 0; t < 6; t++)
        taps[t] = source + (size_t)Clamp(first + t * step, lo, hi) * w;
    Combine(taps, k, d, w);
}

void UpsampleHorizontal(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination)
{
    size_t w = (size_t)(frame.codedWidth / 2);
    for (int y = 0; y < frame.codedHeight; y++)
        HorizontalFilterRow(frame, source + y * w, destination + y * 2 * w);
}

void UpsampleVertical(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination)
{
    size_t w = (size_t)(frame.codedWidth / 2);
    for (int r = 0; r < frame.codedHeight; r++)
        VerticalFilterRow(frame, source, r, destination + r * w);
}
