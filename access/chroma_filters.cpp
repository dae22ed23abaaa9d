// Chroma interpolation to 4:4:4 with fixed FIR filters; source indexes are
// clamped so that the filters never read outside the source plane.

#include <algorithm>

#include "access/access.h"
#include "decoder/decoder.h"

namespace {

inline unsigned char Out(const unsigned char *clip, int sum)
{
    return clip[(sum + 128) >> 8];
}

}  // namespace

void UpsampleHorizontal(const unsigned char *source, unsigned char *destination)
{
    const unsigned char *clip = currentInfo->Clip;
    int w = decoderState.codedWidth / 2;
    int rows = decoderState.codedHeight;
    bool mpeg2 = decoderState.mpeg2 != 0;
    for (int y = 0; y < rows; y++) {
        const unsigned char *s = source + (size_t)y * w;
        unsigned char *d = destination + (size_t)y * 2 * w;
        auto at = [&](int k) -> int { return s[std::clamp(k, 0, w - 1)]; };
        for (int i = 0; i < w; i++) {
            if (mpeg2) {
                d[2 * i] = s[i];
                d[2 * i + 1] = Out(clip, 21 * at(i - 2) - 52 * at(i - 1) + 159 * at(i) + 159 * at(i + 1) -
                                             52 * at(i + 2) + 21 * at(i + 3));
            } else {
                d[2 * i] = Out(clip, 5 * at(i - 3) - 21 * at(i - 2) + 70 * at(i - 1) + 228 * at(i) -
                                         37 * at(i + 1) + 11 * at(i + 2));
                d[2 * i + 1] = Out(clip, 11 * at(i - 2) - 37 * at(i - 1) + 228 * at(i) + 70 * at(i + 1) -
                                             21 * at(i + 2) + 5 * at(i + 3));
            }
        }
    }
}

void UpsampleVertical(const unsigned char *source, unsigned char *destination)
{
    const unsigned char *clip = currentInfo->Clip;
    int w = decoderState.codedWidth / 2;
    int h = decoderState.codedHeight / 2;
    for (int x = 0; x < w; x++) {
        auto row = [&](int k, int lo, int hi) -> int { return source[(size_t)std::clamp(k, lo, hi) * w + x]; };
        auto put = [&](int r, int sum) { destination[(size_t)r * w + x] = Out(clip, sum); };
        if (handoutProgressiveFrame) {
            auto s = [&](int k) { return row(k, 0, h - 1); };
            for (int j = 0; j < h; j++) {
                put(2 * j, 3 * s(j - 3) - 16 * s(j - 2) + 67 * s(j - 1) + 227 * s(j) - 32 * s(j + 1) + 7 * s(j + 2));
                put(2 * j + 1,
                    7 * s(j - 2) - 32 * s(j - 1) + 227 * s(j) + 67 * s(j + 1) - 16 * s(j + 2) + 3 * s(j + 3));
            }
        } else {
            // The two fields are filtered apart.
            auto t = [&](int k) { return row(k, 0, h - 2); };
            auto b = [&](int k) { return row(k, 1, h - 1); };
            for (int j = 0; j + 1 < h; j += 2) {
                put(2 * j, t(j - 6) - 7 * t(j - 4) + 30 * t(j - 2) + 248 * t(j) - 21 * t(j + 2) + 5 * t(j + 4));
                put(2 * j + 2,
                    7 * t(j - 4) - 35 * t(j - 2) + 194 * t(j) + 110 * t(j + 2) - 24 * t(j + 4) + 4 * t(j + 6));
                put(2 * j + 1,
                    4 * b(j - 5) - 24 * b(j - 3) + 110 * b(j - 1) + 194 * b(j + 1) - 35 * b(j + 3) + 7 * b(j + 5));
                put(2 * j + 3, 5 * b(j - 3) - 21 * b(j - 1) + 248 * b(j + 1) + 30 * b(j + 3) - 7 * b(j + 5) + b(j + 7));
            }
        }
    }
}
