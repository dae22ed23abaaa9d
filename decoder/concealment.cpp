#include "decoder/concealment.h"

#include <algorithm>
#include <cstring>

#include "decoder/decoder_core.h"

namespace {

DecoderCore &core = decoderCore;

constexpr unsigned char kMidGrey = 128;

// Fills macroblock rows [first, end) of the picture being decoded (of its
// field, for a field picture) from the store chosen for it, or mid-grey.
void FillRows(int first, int end)
{
    if (first >= end || !core.ownStores || !core.assigned)
        return;
    const DecoderFrame &g = core.allocated;
    if (g.codedHeight <= 0)
        return;
    FrameStore &to = core.stores[core.currentStore];
    const FrameStore *from = core.concealFrom >= 0 ? &core.stores[core.concealFrom] : nullptr;
    int structure = core.stream.pictureStructure;
    int step = structure == 3 ? 1 : 2;
    int parity = structure == 2 ? 1 : 0;
    for (int p = 0; p < 3; p++) {
        size_t width = (size_t)(p ? g.chromaWidth : g.codedWidth);
        int height = p ? g.chromaHeight : g.codedHeight;
        int rowLines = p ? 16 * g.chromaHeight / g.codedHeight : 16;
        unsigned char *dst = to.frame.planes[p];
        const unsigned char *src = from ? from->frame.planes[p] : nullptr;
        if (step == 1) {
            // A frame picture's rows are one block of lines.
            int top = first * rowLines, bottom = std::min(end * rowLines, height);
            if (top >= bottom)
                continue;
            size_t at = (size_t)top * width, n = (size_t)(bottom - top) * width;
            if (src)
                memcpy(dst + at, src + at, n);
            else
                memset(dst + at, kMidGrey, n);
            continue;
        }
        for (int line = first * rowLines; line < end * rowLines; line++) {
            int y = line * step + parity;
            if (y >= height)
                break;
            size_t at = (size_t)y * width;
            if (src)
                memcpy(dst + at, src + at, width);
            else
                memset(dst + at, kMidGrey, width);
        }
    }
}

}  // namespace

void ConcealPictureBegin()
{
    core.lastSliceRow = -1;
    core.lastRowFresh = false;
    core.fillBefore = 0;
}

void ConcealPictureAssigned(bool intra)
{
    // After the rotation the older reference is a P-picture's forward
    // reference and a B-picture's: it serves when this run decoded it.
    int from = core.olderRef;
    core.concealFrom = !intra && core.runPicture[from] ? from : -1;
    if (!core.currentIsB)
        core.runPicture[core.currentStore] = true;
    FillRows(0, core.fillBefore);
    core.fillBefore = 0;
}

bool ConcealNoSliceYet()
{
    return core.lastSliceRow < 0;
}

void ConcealBeforeSlice(int row)
{
    if (core.lastSliceRow < 0) {
        // The first slice: the rows above it are filled now, or, in a first
        // field, when the decoder takes a store (this slice's start code makes
        // it do so).
        if (core.assigned)
            FillRows(0, row);
        else
            core.fillBefore = row;
    } else if (row > core.lastSliceRow + 1) {
        // A gap: the slice before may have been cut short as well, and is not
        // written yet, unless a slice of its row before it was.
        FillRows(core.lastRowFresh ? core.lastSliceRow : core.lastSliceRow + 1, row);
    }
    core.lastRowFresh = row != core.lastSliceRow;
    core.lastSliceRow = row;
}

void ConcealPictureEnd(int rows)
{
    if (core.lastSliceRow < 0) {
        // No slice at all: the whole picture, once it has a store.
        if (core.assigned)
            FillRows(0, rows);
        else
            core.fillBefore = rows;
        return;
    }
    // From the last slice's row on: it is written after this fill, so a last
    // slice cut short leaves the fill behind, not what the store held.
    FillRows(core.lastRowFresh ? core.lastSliceRow : core.lastSliceRow + 1, rows);
}
