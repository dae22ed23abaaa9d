// Chroma interpolation to 4:4:4 with fixed FIR filters; source indexes are
// clamped so that the filters never read outside the source plane.

#include <cstddef>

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
SAMPLE_LOOP void Combine(const unsigned char *const s[6], const int k[6], unsigned char *d, int w)
{
    const unsigned char *s0 = s[0], *s1 = s[1], *s2 = s[2], *s3 = s[3], *s4 = s[4], *s5 = s[5];
    const int k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3], k4 = k[4], k5 = k[5];
    for (int x = 0; x < w; x++)
        d[x] = Out(k0 * s0[x] + k1 * s1[x] + k2 * s2[x] + k3 * s3[x] + k4 * s4[x] + k5 * s5[x]);
}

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
    if (mpeg2) {
        for (int i = lo; i < hi; i++) {
            d[2 * i] = s[i];
            d[2 * i + 1] = Out(21 * s[i - 2] - 52 * s[i - 1] + 159 * s[i] + 159 * s[i + 1] - 52 * s[i + 2] + 21 * s[i + 3]);
        }
    } else {
        for (int i = lo; i < hi; i++) {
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
