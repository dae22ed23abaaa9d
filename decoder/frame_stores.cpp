#include "decoder/frame_stores.h"

#include <cstdlib>
#include <cstring>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

FrameStore frameStores[3];

namespace {

int allocLuma, allocChroma;  // plane sizes of the current allocation
int allocFormat;             // the chroma format they were made for
FrameStore blank;
int blankLuma, blankChroma;

struct Geometry {
    int codedWidth, codedHeight, chromaWidth, chromaHeight;
};

Geometry Needed()
{
    long w = currentInfo ? currentInfo->width : 0;
    long h = currentInfo ? currentInfo->height : 0;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    Geometry g;
    int columns = (int)((w + 15) / 16);
    int rows = decoderState.mpeg2 && !decoderState.progressiveSequence ? (int)(2 * ((h + 31) / 32))
                                                                      : (int)((h + 15) / 16);
    g.codedWidth = 16 * columns;
    g.codedHeight = 16 * rows;
    g.chromaWidth = decoderState.chromaFormat == 3 ? g.codedWidth : g.codedWidth / 2;
    g.chromaHeight = decoderState.chromaFormat == 1 ? g.codedHeight / 2 : g.codedHeight;
    return g;
}

uint8_t *AlignedPlane(size_t bytes, uint8_t fill)
{
    size_t rounded = (bytes + 15) & ~(size_t)15;
    uint8_t *p = static_cast<uint8_t *>(aligned_alloc(16, rounded ? rounded : 16));
    if (p)
        memset(p, fill, rounded);
    return p;
}

const char *const kStoreTexts[3] = {"backward_reference_frame[] malloc failed\n",
                                     "forward_reference_frame[] malloc failed\n",
                                     "auxframe[] malloc failed\n"};

}  // namespace

bool FrameStoresExist()
{
    return frameStores[0].planes[0] != nullptr;
}

bool FrameStoresFit()
{
    return FrameStoresExist() && decoderState.chromaFormat == allocFormat && currentInfo &&
           currentInfo->width <= decoderState.codedWidth && currentInfo->height <= decoderState.codedHeight;
}

void EnsureFrameStores()
{
    Geometry g = Needed();
    int luma = g.codedWidth * g.codedHeight;
    int chroma = g.chromaWidth * g.chromaHeight;
    if (FrameStoresExist() && luma == allocLuma && chroma == allocChroma) {
        allocFormat = decoderState.chromaFormat;
        decoderState.codedWidth = g.codedWidth;
        decoderState.codedHeight = g.codedHeight;
        decoderState.chromaWidth = g.chromaWidth;
        decoderState.chromaHeight = g.chromaHeight;
        return;
    }
    FreeFrameStores();
    for (int plane = 0; plane < 3; plane++)
        for (int store = 0; store < 3; store++) {
            uint8_t *p = AlignedPlane(plane == 0 ? (size_t)luma : (size_t)chroma, plane == 0 ? 16 : 128);
            if (!p)
                DecoderError(kStoreTexts[store]);
            frameStores[store].planes[plane] = p;
        }
    for (FrameStore &s : frameStores)
        s.progressiveFrame = 1;
    allocLuma = luma;
    allocChroma = chroma;
    allocFormat = decoderState.chromaFormat;
    decoderState.codedWidth = g.codedWidth;
    decoderState.codedHeight = g.codedHeight;
    decoderState.chromaWidth = g.chromaWidth;
    decoderState.chromaHeight = g.chromaHeight;
}

DecoderFrame StoreFrame(const FrameStore &store)
{
    DecoderFrame f{};
    for (int p = 0; p < 3; p++)
        f.planes[p] = store.planes[p];
    f.codedWidth = decoderState.codedWidth;
    f.codedHeight = decoderState.codedHeight;
    f.chromaWidth = decoderState.chromaWidth;
    f.chromaHeight = decoderState.chromaHeight;
    f.chromaFormat = decoderState.chromaFormat;
    return f;
}

DecoderFrame BlankFrame()
{
    Geometry g = Needed();
    int luma = g.codedWidth * g.codedHeight;
    int chroma = g.chromaWidth * g.chromaHeight;
    if (!blank.planes[0] || luma != blankLuma || chroma != blankChroma) {
        for (uint8_t *&p : blank.planes) {
            free(p);
            p = nullptr;
        }
        for (int plane = 0; plane < 3; plane++) {
            blank.planes[plane] = AlignedPlane(plane == 0 ? (size_t)luma : (size_t)chroma, plane == 0 ? 16 : 128);
            if (!blank.planes[plane])
                DecoderError(kStoreTexts[2]);
        }
        blankLuma = luma;
        blankChroma = chroma;
    }
    DecoderFrame f{};
    for (int p = 0; p < 3; p++)
        f.planes[p] = blank.planes[p];
    f.codedWidth = g.codedWidth;
    f.codedHeight = g.codedHeight;
    f.chromaWidth = g.chromaWidth;
    f.chromaHeight = g.chromaHeight;
    f.chromaFormat = decoderState.chromaFormat;
    return f;
}

void FreeFrameStores()
{
    for (uint8_t *&p : blank.planes) {
        free(p);
        p = nullptr;
    }
    for (FrameStore &s : frameStores)
        for (uint8_t *&p : s.planes) {
            free(p);
            p = nullptr;
        }
    allocLuma = allocChroma = 0;
}
