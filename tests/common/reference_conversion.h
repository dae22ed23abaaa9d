// The RGB frame a decoded picture must become, written out plainly and
// slowly as the conversion rules state it, apart from the program's own
// pixel output: chroma upsampling with the fixed FIR filters (vertical
// 4:2:0 -> 4:2:2 by frame or by field, horizontal 4:2:2 -> 4:4:4 in the
// MPEG-1 or the MPEG-2 phase), then the integer YCbCr -> RGB matrix.
//
// The input planes are a reference decoder's picture at its displayed size
// (FFmpeg leaves out the coded picture's padding), so the filters repeat
// the outermost displayed sample where the program reads the padding. The
// two agree where the encoder padded by repeating the last row and column,
// as it does for progressive pictures; not for an interlaced 4:2:0 picture
// with padding rows (tests/fixtures/README.md).
#pragma once

#include <cstdint>
#include <vector>

namespace zunt_ref {

struct Planes {
    int width = 0, height = 0;   // luma
    int chroma = 420;            // 420, 422 or 444
    int chromaWidth = 0, chromaHeight = 0;
    std::vector<uint8_t> y, cb, cr;
};

// How the picture is to be converted.
struct Conversion {
    bool mpeg2 = false;       // horizontal filter phase
    bool progressive = true;  // progressive_frame: vertical filter by frame or by field
    int matrix = 5;           // matrix_coefficients, 0..7
};

inline int Clip(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

inline int Clamp(int k, int low, int high)
{
    return k < low ? low : k > high ? high : k;
}

// 4:2:0 -> 4:2:2: w x h source samples, 2h destination rows.
inline std::vector<uint8_t> UpsampleVertical(const std::vector<uint8_t> &src, int w, int h, bool progressive)
{
    std::vector<uint8_t> dst((size_t)w * (2 * h + 2));
    for (int x = 0; x < w; x++) {
        auto put = [&](int row, int sum) { dst[(size_t)row * w + x] = (uint8_t)Clip((sum + 128) >> 8); };
        if (progressive) {
            auto s = [&](int k) { return (int)src[(size_t)Clamp(k, 0, h - 1) * w + x]; };
            for (int j = 0; j < h; j++) {
                put(2 * j, 3 * s(j - 3) - 16 * s(j - 2) + 67 * s(j - 1) + 227 * s(j) - 32 * s(j + 1) + 7 * s(j + 2));
                put(2 * j + 1,
                    7 * s(j - 2) - 32 * s(j - 1) + 227 * s(j) + 67 * s(j + 1) - 16 * s(j + 2) + 3 * s(j + 3));
            }
        } else {
            // Each field's rows only: the top field's last row is the last
            // even one, the bottom field's the last odd one.
            int lastTop = (h - 1) % 2 == 0 ? h - 1 : h - 2;
            int lastBottom = (h - 1) % 2 == 1 ? h - 1 : h - 2;
            auto t = [&](int k) { return (int)src[(size_t)Clamp(k, 0, lastTop) * w + x]; };
            auto b = [&](int k) { return (int)src[(size_t)Clamp(k, 1, lastBottom) * w + x]; };
            for (int j = 0; j < h; j += 2) {
                put(2 * j, t(j - 6) - 7 * t(j - 4) + 30 * t(j - 2) + 248 * t(j) - 21 * t(j + 2) + 5 * t(j + 4));
                put(2 * j + 2,
                    7 * t(j - 4) - 35 * t(j - 2) + 194 * t(j) + 110 * t(j + 2) - 24 * t(j + 4) + 4 * t(j + 6));
                put(2 * j + 1,
                    4 * b(j - 5) - 24 * b(j - 3) + 110 * b(j - 1) + 194 * b(j + 1) - 35 * b(j + 3) + 7 * b(j + 5));
                put(2 * j + 3, 5 * b(j - 3) - 21 * b(j - 1) + 248 * b(j + 1) + 30 * b(j + 3) - 7 * b(j + 5) + b(j + 7));
            }
        }
    }
    return dst;
}

// 4:2:2 -> 4:4:4: w source samples per row, 2w destination samples.
inline std::vector<uint8_t> UpsampleHorizontal(const std::vector<uint8_t> &src, int w, int rows, bool mpeg2)
{
    std::vector<uint8_t> dst((size_t)2 * w * rows);
    for (int r = 0; r < rows; r++) {
        auto s = [&](int k) { return (int)src[(size_t)r * w + Clamp(k, 0, w - 1)]; };
        auto put = [&](int column, int value) { dst[(size_t)r * 2 * w + column] = (uint8_t)value; };
        for (int i = 0; i < w; i++) {
            if (mpeg2) {
                put(2 * i, s(i));
                put(2 * i + 1, Clip((21 * s(i - 2) - 52 * s(i - 1) + 159 * s(i) + 159 * s(i + 1) - 52 * s(i + 2) +
                                     21 * s(i + 3) + 128) >> 8));
            } else {
                put(2 * i, Clip((5 * s(i - 3) - 21 * s(i - 2) + 70 * s(i - 1) + 228 * s(i) - 37 * s(i + 1) +
                                 11 * s(i + 2) + 128) >> 8));
                put(2 * i + 1, Clip((11 * s(i - 2) - 37 * s(i - 1) + 228 * s(i) + 70 * s(i + 1) - 21 * s(i + 2) +
                                     5 * s(i + 3) + 128) >> 8));
            }
        }
    }
    return dst;
}

// matrix_coefficients 0..7: crv, cbu, cgu, cgv.
constexpr int32_t kMatrix[8][4] = {
    {117504, 138453, 13954, 34903}, {117504, 138453, 13954, 34903}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {104448, 132798, 24759, 53109}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {117579, 136230, 16907, 35559},
};

// The frame as R, G, B bytes per pixel, rows top to bottom in frame order.
inline std::vector<uint8_t> ToRgb(const Planes &p, const Conversion &c)
{
    std::vector<uint8_t> cb = p.cb, cr = p.cr;
    int stride = p.chromaWidth;
    if (p.chroma == 420) {
        cb = UpsampleVertical(cb, p.chromaWidth, p.chromaHeight, c.progressive);
        cr = UpsampleVertical(cr, p.chromaWidth, p.chromaHeight, c.progressive);
    }
    if (p.chroma != 444) {
        int rows = (int)(cb.size() / p.chromaWidth);
        cb = UpsampleHorizontal(cb, p.chromaWidth, rows, c.mpeg2);
        cr = UpsampleHorizontal(cr, p.chromaWidth, rows, c.mpeg2);
        stride = 2 * p.chromaWidth;
    }
    const int32_t *m = kMatrix[c.matrix];
    std::vector<uint8_t> rgb((size_t)p.width * p.height * 3);
    for (int r = 0; r < p.height; r++) {
        for (int x = 0; x < p.width; x++) {
            int32_t y = 76309 * (p.y[(size_t)r * p.width + x] - 16);
            int32_t u = cb[(size_t)r * stride + x] - 128;
            int32_t v = cr[(size_t)r * stride + x] - 128;
            uint8_t *out = &rgb[((size_t)r * p.width + x) * 3];
            out[0] = (uint8_t)Clip((y + m[0] * v + 32768) >> 16);
            out[1] = (uint8_t)Clip((y - m[2] * u - m[3] * v + 32768) >> 16);
            out[2] = (uint8_t)Clip((y + m[1] * u + 32786) >> 16);
        }
    }
    return rgb;
}

}  // namespace zunt_ref
