// The chroma filters one destination row at a time, so that the pixel
// output converts each row it sends in one pass, its chroma held in cache.
#pragma once

struct DecoderFrame;

// Row `row` (0 .. coded height - 1) of UpsampleVertical's destination, from
// the whole 4:2:0 chroma plane `source`, into d (coded width / 2 samples).
void VerticalFilterRow(const DecoderFrame &frame, const unsigned char *source, int row, unsigned char *d);
// One 4:2:2 row s (coded width / 2 samples) to 4:4:4, into d (coded width).
void HorizontalFilterRow(const DecoderFrame &frame, const unsigned char *s, unsigned char *d);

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
