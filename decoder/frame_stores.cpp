#include "decoder/frame_stores.h"

#include <cstdlib>
#include <cstring>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

FrameStore frameStores[3];

namespace {

DecoderFrame allocated;  // the geometry the stores were made for
constexpr size_t kSlackRows = 17;
DecoderFrame blank;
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

// Planes that hold no decoded picture: the geometry they were made for, in
// the stream state now in force, as a progressive frame picture.
void Describe(DecoderFrame &f, const Geometry &g)
{
    f.codedWidth = g.codedWidth;
    f.codedHeight = g.codedHeight;
    f.chromaWidth = g.chromaWidth;
    f.chromaHeight = g.chromaHeight;
    f.chromaFormat = decoderState.chromaFormat;
    f.mpeg2 = decoderState.mpeg2;
    f.progressiveFrame = 1;
    f.pictureStructure = 3;
}

const char *const kStoreTexts[3] = {"backward_reference_frame[] malloc failed\n",
                                     "forward_reference_frame[] malloc failed\n",
                                     "auxframe[] malloc failed\n"};

}  // namespace

bool FrameStoresExist()
{
    return frameStores[0].frame.planes[0] != nullptr;
}

void NoteDecodedPicture(FrameStore &store, const DecoderFrame &decoded, int progressiveSequence)
{
    if (decoded.codedWidth != allocated.codedWidth || decoded.codedHeight != allocated.codedHeight ||
        decoded.chromaWidth != allocated.chromaWidth || decoded.chromaHeight != allocated.chromaHeight)
        return;
    unsigned char *planes[3] = {store.frame.planes[0], store.frame.planes[1], store.frame.planes[2]};
    store.frame = decoded;
    for (int p = 0; p < 3; p++)
        store.frame.planes[p] = planes[p];
    store.progressiveSequence = progressiveSequence;
}

void EnsureFrameStores()
{
    Geometry g = Needed();
    int luma = g.codedWidth * g.codedHeight;
    int chroma = g.chromaWidth * g.chromaHeight;
    if (FrameStoresExist() && g.codedWidth == allocated.codedWidth && g.codedHeight == allocated.codedHeight &&
        g.chromaWidth == allocated.chromaWidth && g.chromaHeight == allocated.chromaHeight) {
        // The pictures they hold keep their own geometry.
        decoderState.codedWidth = g.codedWidth;
        decoderState.codedHeight = g.codedHeight;
        decoderState.chromaWidth = g.chromaWidth;
        decoderState.chromaHeight = g.chromaHeight;
        return;
    }
    FreeFrameStores();
    // Damaged streams can make libmpeg2 reach up to a macroblock row (and a
    // row of half-sample prediction) past the coded picture, as a field
    // picture's last row does when the coded height is not a multiple of
    // 32: every plane has that much room beyond it.
    size_t lumaBytes = (size_t)luma + kSlackRows * (size_t)g.codedWidth;
    size_t chromaBytes = (size_t)chroma + kSlackRows * (size_t)g.chromaWidth;
    for (int plane = 0; plane < 3; plane++)
        for (int store = 0; store < 3; store++) {
            uint8_t *p = AlignedPlane(plane == 0 ? lumaBytes : chromaBytes, plane == 0 ? 16 : 128);
            if (!p)
                DecoderError(kStoreTexts[store]);
            frameStores[store].frame.planes[plane] = p;
        }
    allocated.codedWidth = g.codedWidth;
    allocated.codedHeight = g.codedHeight;
    allocated.chromaWidth = g.chromaWidth;
    allocated.chromaHeight = g.chromaHeight;
    for (FrameStore &s : frameStores) {
        Describe(s.frame, g);
        s.progressiveSequence = decoderState.progressiveSequence;
    }
    decoderState.codedWidth = g.codedWidth;
    decoderState.codedHeight = g.codedHeight;
    decoderState.chromaWidth = g.chromaWidth;
    decoderState.chromaHeight = g.chromaHeight;
}

DecoderFrame BlankFrame()
{
    Geometry g = Needed();
    int luma = g.codedWidth * g.codedHeight;
    int chroma = g.chromaWidth * g.chromaHeight;
    if (!blank.planes[0] || luma != blankLuma || chroma != blankChroma) {
        for (unsigned char *&p : blank.planes) {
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
    Describe(blank, g);
    return blank;
}

void FreeFrameStores()
{
    for (unsigned char *&p : blank.planes) {
        free(p);
        p = nullptr;
    }
    for (FrameStore &s : frameStores)
        for (unsigned char *&p : s.frame.planes) {
            free(p);
            p = nullptr;
        }
    allocated = DecoderFrame{};
}
