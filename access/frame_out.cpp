// The pixel output: the delivery window, chroma to full size, and the
// YCbCr to RGB matrix, one host message per row.

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "access/access.h"
#include "access/chroma_rows.h"
#include "decoder/decoder.h"

namespace {

// Half-width planes (4:2:0 only) and full-size planes (4:2:0 and 4:2:2).
unsigned char *halfCb, *halfCr, *fullCb, *fullCr;
int planesWidth, planesHeight, planesFormat;  // geometry they were made for

const int32_t kMatrix[8][4] = {
    {117504, 138453, 13954, 34903}, {117504, 138453, 13954, 34903},
    {104597, 132201, 25675, 53279}, {104597, 132201, 25675, 53279},
    {104448, 132798, 24759, 53109}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {117579, 136230, 16907, 35559}};

unsigned char *Plane(size_t bytes)
{
    unsigned char *p = static_cast<unsigned char *>(malloc(bytes ? bytes : 1));
    if (!p)
        DecoderError("malloc failed");
    return p;
}

void MakePlanes(const DecoderFrame &frame)
{
    int cw = frame.codedWidth, ch = frame.codedHeight;
    if (fullCb && planesWidth == cw && planesHeight == ch && planesFormat == frame.chromaFormat)
        return;
    FreeColorPlanes();  // a sequence of another size gets planes of its own
    if (frame.chromaFormat == 1) {
        halfCb = Plane((size_t)(cw / 2) * ch);
        halfCr = Plane((size_t)(cw / 2) * ch);
    }
    fullCb = Plane((size_t)cw * ch);
    fullCr = Plane((size_t)cw * ch);
    planesWidth = cw;
    planesHeight = ch;
    planesFormat = frame.chromaFormat;
}

// Full-size chroma row `row` of a 4:2:0 or 4:2:2 frame.
void ConvertChromaRow(const DecoderFrame &frame, int row)
{
    if (frame.chromaFormat == 1) {
        UpsampleVerticalRow(frame, frame.planes[1], halfCb, row);
        UpsampleVerticalRow(frame, frame.planes[2], halfCr, row);
        UpsampleHorizontalRow(frame, halfCb, fullCb, row);
        UpsampleHorizontalRow(frame, halfCr, fullCr, row);
    } else {
        UpsampleHorizontalRow(frame, frame.planes[1], fullCb, row);
        UpsampleHorizontalRow(frame, frame.planes[2], fullCr, row);
    }
}

constexpr int kChunk = 256;

// The six arrays never overlap; saying so lets the loop vectorise.
SAMPLE_LOOP void Matrix(const unsigned char *__restrict y, const unsigned char *__restrict u,
                        const unsigned char *__restrict v, int n, const int32_t *matrix,
                        unsigned char *__restrict red, unsigned char *__restrict green, unsigned char *__restrict blue)
{
    const int32_t crv = matrix[0], cbu = matrix[1], cgu = matrix[2], cgv = matrix[3];
    for (int i = 0; i < n; i++) {
        int32_t cu = u[i] - 128, cv = v[i] - 128;
        int32_t yy = 76309 * (y[i] - 16);
        red[i] = Saturate((yy + crv * cv + 32768) >> 16);
        green[i] = Saturate((yy - cgu * cu - cgv * cv + 32768) >> 16);
        // 32786 is no typo for 32768: blue's addend differs from the other two in
        // the conversion these frames must match bit for bit (BlueUsesItsOwnRoundingAddend).
        blue[i] = Saturate((yy + cbu * cu + 32786) >> 16);
    }
}

}  // namespace

void FreeColorPlanes()
{
    for (unsigned char **p : {&halfCb, &halfCr, &fullCb, &fullCr}) {
        free(*p);
        *p = nullptr;
    }
}

void DecoderFrameOut(const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    MpegInfo *info = currentInfo;
    if (info->outputMode != 9 || n < info->firstFrame)
        return;
    if (n > info->lastFrame) {
        info->keepDecoding = 0;
        return;
    }
    int cw = frame.codedWidth;
    if (stride > cw && cw > 0) {
        // A field: every frame row of its parity, so that an odd height
        // gets its last row (the top field has one row more).
        int first = offset / cw;
        int height = std::min<int>(info->height, frame.codedHeight);
        rows = std::max(0, (height - first + 1) / 2);
    }
    SendRGB(frame, offset, stride, rows, n);
}

void SendRGB(const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    MpegInfo *info = currentInfo;
    const unsigned char *cb = frame.planes[1], *cr = frame.planes[2];
    int cw = frame.codedWidth, ch = frame.codedHeight;
    // The chroma rows are converted as the rows that use them are sent: a
    // field's call converts its own rows, and the pixels are the same as
    // from whole converted planes.
    bool byRow = frame.chromaFormat != 3;
    if (byRow) {
        MakePlanes(frame);
        cb = fullCb;
        cr = fullCr;
        if (stride <= 0 || offset < 0 || cw <= 0) {
            for (int row = 0; row < ch; row++)
                ConvertChromaRow(frame, row);
            byRow = false;
        }
    }
    int m = frame.matrixCoefficients;
    const int32_t *matrix = kMatrix[m >= 0 && m < 8 ? m : 5];  // reserved values: ITU-R BT.601
    const unsigned char *luma = frame.planes[0];
    HostCallback callback = info->callback;
    int width = info->width;
    if (width <= 0 || cw <= 0)
        return;
    std::vector<unsigned char> pixels((size_t)width * 3);
    HostRow out{n, 0, stride > cw ? 1 + offset / cw % 2 : 0, pixels.data()};
    int converted = -1;  // chroma rows up to this one are done
    unsigned char red[kChunk], green[kChunk], blue[kChunk];
    for (int r = 0; r < rows; r++) {
        size_t base = (size_t)offset + (size_t)r * stride;
        if (byRow) {
            int last = (int)std::min<size_t>((base + (size_t)width - 1) / (size_t)cw, (size_t)ch - 1);
            for (int chromaRow = std::max((int)(base / (size_t)cw), converted + 1); chromaRow <= last; chromaRow++)
                ConvertChromaRow(frame, chromaRow);
            converted = std::max(converted, last);
        }
        for (int c0 = 0; c0 < width; c0 += kChunk) {
            int count = std::min(kChunk, width - c0);
            const unsigned char *y = luma + base + c0, *u = cb + base + c0, *v = cr + base + c0;
            Matrix(y, u, v, count, matrix, red, green, blue);
            unsigned char *p = pixels.data() + (size_t)c0 * 3;
            for (int i = 0; i < count; i++) {
                p[3 * i] = blue[i];
                p[3 * i + 1] = green[i];
                p[3 * i + 2] = red[i];
            }
        }
        out.row = (int)(base / (size_t)cw);
        callback(kHostRow, reinterpret_cast<char *>(&out), nullptr);
    }
}
