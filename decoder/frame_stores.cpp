#include "decoder/frame_stores.h"

#include <cstdlib>
#include <cstring>

#include "decoder/concealment.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "decoder/large_buffer.h"
#include "decoder/picture_memory.h"


namespace {

DecoderCore &core = decoderCore;

constexpr size_t kSlackRows = 17;

struct Geometry {
    int codedWidth, codedHeight, chromaWidth, chromaHeight;
};

Geometry Needed()
{
    long w = core.sequence.width;
    long h = core.sequence.height;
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

// Damaged streams can make libmpeg2 reach up to a macroblock row (and a
// row of half-sample prediction) past the coded picture, as a field
// picture's last row does when the coded height is not a multiple of 32:
// every plane has that much room beyond it, in whole cache lines.
size_t LumaBytes(const Geometry &g)
{
    return ((size_t)g.codedWidth * g.codedHeight + kSlackRows * (size_t)g.codedWidth + 63) & ~(size_t)63;
}

size_t ChromaBytes(const Geometry &g)
{
    return ((size_t)g.chromaWidth * g.chromaHeight + kSlackRows * (size_t)g.chromaWidth + 63) & ~(size_t)63;
}

// Luma black, chroma grey: the planes of a frame that holds no picture.
void ClearPlanes(unsigned char *planes[3], const Geometry &g)
{
    memset(planes[0], 16, LumaBytes(g));
    memset(planes[1], 128, 2 * ChromaBytes(g));
}

// The three planes of a frame in one block, cleared, so that an HD frame's
// block is large enough for huge pages; planes[0] is the block. False when
// there is no memory.
bool AllocatePlanes(unsigned char *planes[3], const Geometry &g)
{
    size_t luma = LumaBytes(g), chroma = ChromaBytes(g);
    auto *block = static_cast<unsigned char *>(LargeBufferAlloc(luma + 2 * chroma));
    if (!block)
        return false;
    planes[0] = block;
    planes[1] = block + luma;
    planes[2] = block + luma + chroma;
    ClearPlanes(planes, g);
    return true;
}

void FreePlanes(unsigned char *planes[3])
{
    LargeBufferFree(planes[0]);
    planes[0] = planes[1] = planes[2] = nullptr;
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
    if (FrameStoresExist() && g.codedWidth == core.allocated.codedWidth && g.codedHeight == core.allocated.codedHeight &&
        g.chromaWidth == core.allocated.chromaWidth && g.chromaHeight == core.allocated.chromaHeight) {
        if (!core.storesStale)
            return;  // the pictures they hold keep their own geometry
        // Left by a sequence run before: black again, as if made anew.
        ConcealForgetHeld();
        for (FrameStore &s : core.stores) {
            ClearPlanes(s.frame.planes, g);
            Describe(s.frame, g);
            s.progressiveSequence = core.stream.progressiveSequence;
        }
        core.storesStale = false;
        core.storesGeneration++;
        return;
    }
    // Declined before anything is allocated (the old stores are kept).
    int width = core.sequence.width, height = core.sequence.height;
    uint64_t need = PictureMemoryNeed(g.codedWidth, g.codedHeight, g.chromaWidth, g.chromaHeight, width, height);
    std::string declined = DeclinePicture(need, width, height);
    if (!declined.empty())
        DecoderError(declined.c_str());
    FreeFrameStores();
    for (int store = 0; store < 3; store++)
        if (!AllocatePlanes(core.stores[store].frame.planes, g))
            DecoderError(kStoreTexts[store]);
    core.allocated.codedWidth = g.codedWidth;
    core.allocated.codedHeight = g.codedHeight;
    core.allocated.chromaWidth = g.chromaWidth;
    core.allocated.chromaHeight = g.chromaHeight;
    core.storesStale = false;
    core.storesGeneration++;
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
        FreePlanes(core.blank.planes);
        if (!AllocatePlanes(core.blank.planes, g))
            DecoderError(kStoreTexts[2]);
        core.blankLuma = luma;
        core.blankChroma = chroma;
    }
    Describe(core.blank, g);
    return core.blank;
}

void FreeFrameStores()
{
    ConcealForgetHeld();
    FreePlanes(core.blank.planes);
    for (FrameStore &s : core.stores)
        FreePlanes(s.frame.planes);
    core.allocated = DecoderFrame{};
    core.storesStale = false;
}
