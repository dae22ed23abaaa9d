#include "decoder/concealment.h"

#include <cstring>

#include "decoder/decoder_core.h"

namespace {

DecoderCore &core = decoderCore;

constexpr unsigned char kMidGrey = 128;

}  // namespace

void ConcealPictureBegin()
{
    core.sliceFed = false;
}

void ConcealPictureAssigned(bool intra)
{
    if (!core.ownStores || !core.assigned)
        return;
    // After the rotation the older reference is a P-picture's forward
    // reference and a B-picture's: it serves when this run decoded it.
    int from = core.olderRef;
    bool copy = !intra && core.runPicture[from] && from != core.currentStore;
    if (!core.currentIsB)
        core.runPicture[core.currentStore] = true;
    const DecoderFrame &g = core.allocated;
    // The whole store, both fields of a field pair: the second field's
    // missing macroblocks come from the same place as the first's.
    size_t sizes[3] = {(size_t)g.codedWidth * g.codedHeight, (size_t)g.chromaWidth * g.chromaHeight,
                       (size_t)g.chromaWidth * g.chromaHeight};
    for (int p = 0; p < 3; p++) {
        unsigned char *to = core.stores[core.currentStore].frame.planes[p];
        if (copy)
            memcpy(to, core.stores[from].frame.planes[p], sizes[p]);
        else
            memset(to, kMidGrey, sizes[p]);
    }
}

void ConcealSliceFed()
{
    core.sliceFed = true;
}

bool ConcealNoSliceYet()
{
    return !core.sliceFed;
}
