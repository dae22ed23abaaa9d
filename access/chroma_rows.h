// The chroma filters one destination row at a time, so that the pixel
// output converts only the rows it sends, while they are in cache.
#pragma once

struct DecoderFrame;

// Row `row` (0 .. coded height - 1) of UpsampleVertical's destination.
void UpsampleVerticalRow(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination, int row);
// Row `row` (0 .. coded height - 1) of UpsampleHorizontal's destination.
void UpsampleHorizontalRow(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination,
                           int row);

// The sample loops get an AVX2 clone beside the baseline one, chosen when
// the program is loaded.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SAMPLE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define SAMPLE_LOOP
#endif

// Clip[] of the record holds exactly this for every index the filters and
// the matrix form (-384 .. 639); as arithmetic the loops vectorise.
inline unsigned char Saturate(int v)
{
    return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}
