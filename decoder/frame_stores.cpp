#include "decoder/frame_stores.h"

#include <cstdlib>
#include <cstring>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "decoder/picture_memory.h"


namespace {

DecoderCore &core = decoderCore;

constexpr size_t kSlackRows = 17;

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
    int rows = core.stream.mpeg2 && !core.stream.progressiveSequence ? (int)(2 * ((h + 31) / 32))
                                                                      : (int)((h + 15) / 16);
    g.codedWidth = 16 * columns;
    g.codedHeight = 16 * rows;
    g.chromaWidth = core.stream.chromaFormat == 3 ? g.codedWidth : g.codedWidth / 2;
    g.chromaHeight = core.stream.chromaFormat == 1 ? g.codedHeight / 2 : g.codedHeight;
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
    f.chromaFormat = core.stream.chromaFormat;
    f.mpeg2 = core.stream.mpeg2;
    f.progressiveFrame = 1;
    f.pictureStructure = 3;
}

const char *const kStoreTexts[3] = {"backward_reference_frame[] malloc failed\n",
                                     "forward_reference_frame[] malloc failed\n",
                                     "auxframe[] malloc failed\n"};

}  // namespace

bool FrameStoresExist()
{
    return core.stores[0].frame.planes[0] != nullptr;
}

void NoteDecodedPicture(FrameStore &store, const DecoderFrame &decoded, int progressiveSequence)
{
    if (decoded.codedWidth != core.allocated.codedWidth || decoded.codedHeight != core.allocated.codedHeight ||
        decoded.chromaWidth != core.allocated.chromaWidth || decoded.chromaHeight != core.allocated.chromaHeight)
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
    if (FrameStoresExist() && g.codedWidth == core.allocated.codedWidth && g.codedHeight == core.allocated.codedHeight &&
        g.chromaWidth == core.allocated.chromaWidth && g.chromaHeight == core.allocated.chromaHeight) {
        return;  // the pictures they hold keep their own geometry
    }
    // Declined before anything is allocated (the old stores are kept).
    int width = currentInfo ? currentInfo->width : 0, height = currentInfo ? currentInfo->height : 0;
    uint64_t need = PictureMemoryNeed(g.codedWidth, g.codedHeight, g.chromaWidth, g.chromaHeight, width, height);
    if (const char *declined = DeclinePicture(need, width, height))
        DecoderError(declined);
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
            core.stores[store].frame.planes[plane] = p;
        }
    core.allocated.codedWidth = g.codedWidth;
    core.allocated.codedHeight = g.codedHeight;
    core.allocated.chromaWidth = g.chromaWidth;
    core.allocated.chromaHeight = g.chromaHeight;
    for (FrameStore &s : core.stores) {
        Describe(s.frame, g);
        s.progressiveSequence = core.stream.progressiveSequence;
    }
}

DecoderFrame BlankFrame()
{
    Geometry g = Needed();
    int luma = g.codedWidth * g.codedHeight;
    int chroma = g.chromaWidth * g.chromaHeight;
    if (!core.blank.planes[0] || luma != core.blankLuma || chroma != core.blankChroma) {
        for (unsigned char *&p : core.blank.planes) {
            free(p);
            p = nullptr;
        }
        for (int plane = 0; plane < 3; plane++) {
            core.blank.planes[plane] = AlignedPlane(plane == 0 ? (size_t)luma : (size_t)chroma, plane == 0 ? 16 : 128);
            if (!core.blank.planes[plane])
                DecoderError(kStoreTexts[2]);
        }
        core.blankLuma = luma;
        core.blankChroma = chroma;
    }
    Describe(core.blank, g);
    return core.blank;
}

void FreeFrameStores()
{
    for (unsigned char *&p : core.blank.planes) {
        free(p);
        p = nullptr;
    }
    for (FrameStore &s : core.stores)
        for (unsigned char *&p : s.frame.planes) {
            free(p);
            p = nullptr;
        }
    core.allocated = DecoderFrame{};
}
