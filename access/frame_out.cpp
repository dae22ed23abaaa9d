// The pixel output: the delivery window, chroma to full size, and the
// YCbCr to RGB matrix, fused per row, one host message per row.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "access/frame_out.h"

#include "access/access.h"
#include "access/chroma_rows.h"
#include "access/decode_run.h"
#include "decoder/decoder.h"

namespace {

// One row per matrix_coefficients value, holding the factors in 16.16 fixed point: red from Cr,
// blue from Cb, then green from Cb and green from Cr. The green pair is stored positive and
// subtracted later. For example 104597 / 65536 is about 1.596.
const int32_t kMatrix[8][4] = {
    {117504, 138453, 13954, 34903}, {117504, 138453, 13954, 34903},
    {104597, 132201, 25675, 53279}, {104597, 132201, 25675, 53279},
    {104448, 132798, 24759, 53109}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {117579, 136230, 16907, 35559}};

// The caller owns the memory and gives it back with free, as PixelOutput::Free does. The contents
// start undefined.
unsigned char *Buffer(size_t bytes)
{
    // Room past the end for the vector loops' whole-vector loads.
    unsigned char *p = static_cast<unsigned char *>(malloc(bytes + 64));
    if (!p)
        DecoderError("malloc failed");
    return p;
}

// Blue, green, red of n pixels from luma and full-size chroma samples.
void MatrixScalar(const unsigned char *y, const unsigned char *u, const unsigned char *v, int n,
                  const int32_t *matrix, unsigned char *bgr)
{
    const int32_t crv = matrix[0], cbu = matrix[1], cgu = matrix[2], cgv = matrix[3];
    for (int i = 0; i < n; i++) {
        int32_t cu = u[i] - 128, cv = v[i] - 128;
        // 76309 / 65536 is about 1.164, which stretches luma 16 .. 235 to 0 .. 255: y = 235 gives
        // 76309 * 219 + 32768 = 16744439, and the shift by 16 leaves 255. y = 255 would give 278,
        // hence Saturate. The largest sums stay near 36 million, well inside 32 bits.
        int32_t yy = 76309 * (y[i] - 16);
        bgr[3 * i + 2] = Saturate((yy + crv * cv + 32768) >> 16);
        bgr[3 * i + 1] = Saturate((yy - cgu * cu - cgv * cv + 32768) >> 16);
        // 32786 is no typo for 32768: blue's addend differs from the other two in
        // the conversion these frames must match bit for bit (BlueUsesItsOwnRoundingAddend).
        bgr[3 * i] = Saturate((yy + cbu * cu + 32786) >> 16);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)

// The same 16 pixels at a time: 32-bit products as above, and the two
// saturating packs clamp to 0 .. 255 exactly as Saturate does.
__attribute__((target("avx2"))) void MatrixAvx2(const unsigned char *y, const unsigned char *u,
                                                const unsigned char *v, int n, const int32_t *matrix,
                                                unsigned char *bgr)
{
    const __m256i crv = _mm256_set1_epi32(matrix[0]), cbu = _mm256_set1_epi32(matrix[1]);
    const __m256i cgu = _mm256_set1_epi32(matrix[2]), cgv = _mm256_set1_epi32(matrix[3]);
    const __m256i k16 = _mm256_set1_epi32(16), k128 = _mm256_set1_epi32(128), ky = _mm256_set1_epi32(76309);
    const __m256i round = _mm256_set1_epi32(32768), roundBlue = _mm256_set1_epi32(32786);
    // Byte k of the 48 output bytes is channel k % 3 (blue, green, red) of pixel k / 3.
    static const struct Masks {
        // Aligned because _mm_load_si128 below requires a 16-byte boundary.
        alignas(16) int8_t m[3][3][16];  // [output vector][channel][byte]
        Masks()
        {
            for (int o = 0; o < 3; o++)
                for (int c = 0; c < 3; c++)
                    for (int b = 0; b < 16; b++) {
                        int k = 16 * o + b;
                        // A mask byte of -1 has its high bit set, so the shuffle writes 0 there
                        // and the three channels can be merged with OR. For example o = 1, b = 0
                        // is output byte 16: 16 % 3 = 1 and 16 / 3 = 5, the green of pixel 5.
                        m[o][c][b] = (int8_t)(k % 3 == c ? k / 3 : -1);
                    }
        }
    } masks;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i channel[3];  // blue, green, red of 16 pixels
        __m128i half[3][2];
        // Eight pixels fill one vector of 32-bit values, so a group of 16 is computed in two
        // parts.
        for (int part = 0; part < 2; part++) {
            __m256i yy = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(y + i + 8 * part)));
            __m256i cu = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + i + 8 * part)));
            __m256i cv = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + i + 8 * part)));
            yy = _mm256_mullo_epi32(_mm256_sub_epi32(yy, k16), ky);
            cu = _mm256_sub_epi32(cu, k128);
            cv = _mm256_sub_epi32(cv, k128);
            __m256i r = _mm256_add_epi32(_mm256_add_epi32(yy, _mm256_mullo_epi32(crv, cv)), round);
            __m256i g = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(yy, round), _mm256_mullo_epi32(cgu, cu)),
                                         _mm256_mullo_epi32(cgv, cv));
            __m256i b = _mm256_add_epi32(_mm256_add_epi32(yy, _mm256_mullo_epi32(cbu, cu)), roundBlue);
            // The shift must be arithmetic: a negative sum has to stay negative for the packs to
            // clamp it to 0.
            __m256i c3[3] = {_mm256_srai_epi32(b, 16), _mm256_srai_epi32(g, 16), _mm256_srai_epi32(r, 16)};
            // Packing the two 128-bit halves explicitly keeps pixels 0 .. 7 in order; a 256-bit
            // pack works per lane and would interleave them. The shifted values lie within a few
            // hundred of zero, so this pack to 16 bits clips nothing.
            for (int c = 0; c < 3; c++)
                half[c][part] = _mm_packs_epi32(_mm256_castsi256_si128(c3[c]), _mm256_extracti128_si256(c3[c], 1));
        }
        for (int c = 0; c < 3; c++)
            channel[c] = _mm_packus_epi16(half[c][0], half[c][1]);
        for (int o = 0; o < 3; o++) {
            __m128i out = _mm_setzero_si128();
            for (int c = 0; c < 3; c++)
                out = _mm_or_si128(out, _mm_shuffle_epi8(channel[c],
                                                         _mm_load_si128(reinterpret_cast<const __m128i *>(masks.m[o][c]))));
            // The three stores write exactly the 48 bytes of these 16 pixels, and unaligned, since
            // the target may be a row of the host's.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(bgr + 3 * i + 16 * o), out);
        }
    }
    // The remaining 0 .. 15 pixels: with n = 1000 the loop does 992 and 8 are left.
    MatrixScalar(y + i, u + i, v + i, n - i, matrix, bgr + 3 * i);
}

using MatrixRow = void (*)(const unsigned char *, const unsigned char *, const unsigned char *, int,
                           const int32_t *, unsigned char *);

// Both candidates give the same bytes, so the processor affects only the speed.
MatrixRow ChooseMatrix()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? MatrixAvx2 : MatrixScalar;
}

#else

using MatrixRow = void (*)(const unsigned char *, const unsigned char *, const unsigned char *, int,
                           const int32_t *, unsigned char *);

MatrixRow ChooseMatrix()
{
    return MatrixScalar;
}

#endif

}  // namespace

int FieldRows(const DecoderFrame &frame, int offset)
{
    int cw = frame.codedWidth;
    int first = offset / cw;
    int height = std::min<int>(currentInfo->height, frame.codedHeight);
    // With 5 rows the field from row 0 gets (5 - 0 + 1) / 2 = 3 and the one from row 1 gets (5 - 1
    // + 1) / 2 = 2.
    return std::max(0, (height - first + 1) / 2);
}

void PixelOutput::MakeRows(int codedWidth, int width)
{
    // pixels_ is allocated last and nulled by Free, so it stands for the whole set of buffers.
    if (pixels_ && rowsWidth_ == codedWidth && rowsPixels_ == width)
        return;
    Free();  // a sequence of another size gets rows of its own
    halfCb_ = Buffer((size_t)codedWidth / 2);
    halfCr_ = Buffer((size_t)codedWidth / 2);
    fullCb_ = Buffer((size_t)codedWidth);
    fullCr_ = Buffer((size_t)codedWidth);
    pixels_ = Buffer((size_t)width * 3);
    rowsWidth_ = codedWidth;
    rowsPixels_ = width;
}

void PixelOutput::Free()
{
    // Nulling each pointer makes a second call harmless and lets MakeRows see that the buffers are
    // gone.
    for (unsigned char **p : {&halfCb_, &halfCr_, &fullCb_, &fullCr_, &pixels_}) {
        free(*p);
        *p = nullptr;
    }
}

void DecoderFrameOut(DecodeRun *run, const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    // A run takes the frame with its arguments unchanged and before the output mode is looked at;
    // that mode matters only for direct sending.
    if (run) {
        run->Take(frame, offset, stride, rows, n);
        return;
    }
    if (currentInfo->outputMode != kOutputRgbRows)
        return;
    PixelOutput out;
    // A stride above the coded width marks a field, whose row count is worked out anew by
    // FieldRows instead of taken from rows.
    if (stride > frame.codedWidth && frame.codedWidth > 0)
        out.SendRGB(frame, offset, stride, FieldRows(frame, offset), n);
    else
        out.SendRGB(frame, 0, frame.codedWidth, rows, n);
}

void PixelOutput::SendFrame(const HandedFrame &f)
{
    const DecoderFrame &frame = f.frame;
    int cw = frame.codedWidth;
    if (!f.fields) {
        SendRGB(frame, 0, cw, f.rows, f.number);
        return;
    }
    // Twice the coded width steps over the other field's rows. Both fields go out under the same
    // frame number, the one starting at row 0 first.
    SendRGB(frame, 0, 2 * cw, FieldRows(frame, 0), f.number);
    SendRGB(frame, cw, 2 * cw, FieldRows(frame, cw), f.number);
}

void PixelOutput::SendRGB(const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    MpegInfo *info = currentInfo;
    int cw = frame.codedWidth, ch = frame.codedHeight;
    int width = info->width;
    // The offset must fall on the start of a row, because the row number below is offset / cw.
    if (width <= 0 || cw <= 0 || offset < 0 || stride < cw || offset % cw)
        return;
    MakeRows(cw, width);
    // A row never holds more samples than the store's: the rest stays black.
    int converted = std::min(width, cw);
    size_t black = (size_t)(width - converted) * 3;
    if (black)
        memset(pixels_ + (size_t)converted * 3, 0, black);
    // Chosen once, at the first conversion, and shared by all converters.
    static const MatrixRow matrixRow = ChooseMatrix();
    int m = frame.matrixCoefficients;
    const int32_t *matrix = kMatrix[m >= 0 && m < 8 ? m : 5];  // reserved values: ITU-R BT.601
    // The third value is 0 for a whole frame, 1 for the field from row 0 and 2 for the one from
    // row 1. Row and pixels are set again for each row.
    HostRow out{n, 0, stride > cw ? 1 + offset / cw % 2 : 0, pixels_};
    size_t chromaStride = (size_t)frame.chromaWidth;
    // Each row in one pass: its chroma to full size in the row buffers,
    // then the matrix straight into the host's row (or the row of pixels).
    for (int r = 0; r < rows; r++) {
        // With cw = 720, offset = 720 and stride = 1440 this gives rows 1, 3, 5 and so on.
        int y = offset / cw + r * (stride / cw);
        // y only grows, so the first row past the store ends the loop even if rows asks for more.
        if (y >= ch)
            break;
        const unsigned char *cb = fullCb_, *cr = fullCr_;
        // Format 3 has chroma at full size, so the planes are read in place without a copy.
        if (frame.chromaFormat == 3) {
            cb = frame.planes[1] + (size_t)y * chromaStride;
            cr = frame.planes[2] + (size_t)y * chromaStride;
        } else if (frame.chromaFormat == 1) {
            // Format 1 is halved both ways: the vertical filter makes a half-width row for this y,
            // which the horizontal one then widens.
            VerticalFilterRow(frame, frame.planes[1], y, halfCb_);
            VerticalFilterRow(frame, frame.planes[2], y, halfCr_);
            HorizontalFilterRow(frame, halfCb_, fullCb_);
            HorizontalFilterRow(frame, halfCr_, fullCr_);
        } else {
            HorizontalFilterRow(frame, frame.planes[1] + (size_t)y * chromaStride, fullCb_);
            HorizontalFilterRow(frame, frame.planes[2] + (size_t)y * chromaStride, fullCr_);
        }
        out.row = y;
        // The host is asked before the conversion so that it can supply the memory; if place stays
        // null, the row goes to pixels_.
        HostRowPlace ask{{n, y, out.field, nullptr}, nullptr};
        info->callback(kHostRowPlace, reinterpret_cast<char *>(&ask), nullptr);
        unsigned char *target = ask.place ? ask.place : pixels_;
        matrixRow(frame.planes[0] + (size_t)y * cw, cb, cr, converted, matrix, target);
        // pixels_ got its black tail before the loop and the matrix never writes past converted
        // pixels, so only a host row needs it here.
        if (black && target != pixels_)
            memset(target + (size_t)converted * 3, 0, black);
        out.pixels = target;
        info->callback(kHostRow, reinterpret_cast<char *>(&out), nullptr);
    }
}
