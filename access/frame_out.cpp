// The pixel output: the delivery window, chroma to full size, and the
// YCbCr to RGB matrix, one callback per pixel.

#include <cstdlib>
#include <initializer_list>

#include "access/access.h"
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

void MakePlanes()
{
    int cw = decoderState.codedWidth, ch = decoderState.codedHeight;
    if (fullCb && planesWidth == cw && planesHeight == ch && planesFormat == decoderState.chromaFormat)
        return;
    FreeColorPlanes();  // a sequence of another size gets planes of its own
    if (decoderState.chromaFormat == 1) {
        halfCb = Plane((size_t)(cw / 2) * ch);
        halfCr = Plane((size_t)(cw / 2) * ch);
    }
    fullCb = Plane((size_t)cw * ch);
    fullCr = Plane((size_t)cw * ch);
    planesWidth = cw;
    planesHeight = ch;
    planesFormat = decoderState.chromaFormat;
}

}  // namespace

void FreeColorPlanes()
{
    for (unsigned char **p : {&halfCb, &halfCr, &fullCb, &fullCr}) {
        free(*p);
        *p = nullptr;
    }
}

void DecoderFrameOut(unsigned char *planes[3], int offset, int stride, int rows, int n)
{
    MpegInfo *info = currentInfo;
    if (info->outputMode != 9 || n < info->firstFrame)
        return;
    if (n > info->lastFrame) {
        info->keepDecoding = 0;
        return;
    }
    SendRGB(planes, offset, stride, rows);
}

void SendRGB(unsigned char *planes[3], int offset, int stride, int rows)
{
    MpegInfo *info = currentInfo;
    const unsigned char *cb = planes[1], *cr = planes[2];
    if (decoderState.chromaFormat != 3) {
        MakePlanes();
        if (decoderState.chromaFormat == 1) {
            UpsampleVertical(planes[1], halfCb);
            UpsampleVertical(planes[2], halfCr);
            UpsampleHorizontal(halfCb, fullCb);
            UpsampleHorizontal(halfCr, fullCr);
        } else {
            UpsampleHorizontal(planes[1], fullCb);
            UpsampleHorizontal(planes[2], fullCr);
        }
        cb = fullCb;
        cr = fullCr;
    }
    int m = decoderState.matrixCoefficients;
    const int32_t *row = kMatrix[m >= 0 && m < 8 ? m : 5];  // reserved values: ITU-R BT.601
    const int32_t crv = row[0], cbu = row[1], cgu = row[2], cgv = row[3];
    const unsigned char *clip = info->Clip;
    const unsigned char *luma = planes[0];
    HostCallback callback = info->callback;
    int width = info->width;
    for (int r = 0; r < rows; r++) {
        size_t base = (size_t)offset + (size_t)r * stride;
        for (int c = 0; c < width; c++) {
            size_t p = base + (size_t)c;
            int32_t u = cb[p] - 128, v = cr[p] - 128;
            int32_t y = 76309 * (luma[p] - 16);
            int red = clip[(y + crv * v + 32768) >> 16];
            int green = clip[(y - cgu * u - cgv * v + 32768) >> 16];
            int blue = clip[(y + cbu * u + 32786) >> 16];
            callback(red, CallbackArg(green), reinterpret_cast<const char *>(CallbackArg(blue)));
        }
    }
}
