#include "decoder/concealment.h"

#include <cstring>

#include "decoder/decoder_core.h"

namespace {

DecoderCore &core = decoderCore;

constexpr unsigned char kMidGrey = 128;

// The bytes of each plane of a store that hold the picture.
void PlaneSizes(size_t sizes[3])
{
    const DecoderFrame &g = core.allocated;
    sizes[0] = (size_t)g.codedWidth * g.codedHeight;
    sizes[1] = sizes[2] = (size_t)g.chromaWidth * g.chromaHeight;
}

void FillMidGrey(int store)
{
    size_t sizes[3];
    PlaneSizes(sizes);
    for (int p = 0; p < 3; p++)
        memset(core.stores[store].frame.planes[p], kMidGrey, sizes[p]);
}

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
    // The whole store, both fields of a field pair: the second field's
    // missing macroblocks come from the same place as the first's.
    if (!copy) {
        FillMidGrey(core.currentStore);
        return;
    }
    size_t sizes[3];
    PlaneSizes(sizes);
    for (int p = 0; p < 3; p++)
        memcpy(core.stores[core.currentStore].frame.planes[p], core.stores[from].frame.planes[p], sizes[p]);
}

void ConcealSecondFieldBegin(bool predicted)
{
    ConcealSecondFieldDone();
    int before = core.olderRef;
    if (!predicted || !core.ownStores || !core.assigned || before == core.currentStore)
        return;
    size_t sizes[3];
    PlaneSizes(sizes);
    core.heldPlanes.resize(sizes[0] + sizes[1] + sizes[2]);
    unsigned char *to = core.heldPlanes.data();
    for (int p = 0; p < 3; to += sizes[p], p++)
        memcpy(to, core.stores[before].frame.planes[p], sizes[p]);
    core.heldStore = before;
    FillMidGrey(before);
}

void ConcealSecondFieldDone()
{
    if (core.heldStore < 0)
        return;
    size_t sizes[3];
    PlaneSizes(sizes);
    const unsigned char *from = core.heldPlanes.data();
    for (int p = 0; p < 3; from += sizes[p], p++)
        memcpy(core.stores[core.heldStore].frame.planes[p], from, sizes[p]);
    core.heldStore = -1;
}

void ConcealForgetHeld()
{
    core.heldStore = -1;
}

void ConcealSliceFed()
{
    core.sliceFed = true;
}

bool ConcealNoSliceYet()
{
    return !core.sliceFed;
}
