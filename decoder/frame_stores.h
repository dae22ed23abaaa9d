// The three frame stores of a sequence run: backward and forward reference
// and the auxiliary store for B-pictures, three planes each.
#pragma once

#include <cstdint>

#include "decoder/decoder.h"

enum { STORE_BACKWARD = 0, STORE_FORWARD = 1, STORE_AUX = 2 };

struct FrameStore {
    uint8_t *planes[3];
    int progressiveFrame;  // of the picture decoded into it
};

extern FrameStore frameStores[3];

// Allocates the stores for the record's size when they are missing or too
// small (fatal texts on failure); clears new stores to black.
void EnsureFrameStores();
void FreeFrameStores();
// A store's planes with the geometry of the stores and the chroma format
// in force (flags left 0 for the caller).
DecoderFrame StoreFrame(const FrameStore &store);
// A black frame of the record's size, for a frame that must go out at a
// size the stores were not made for. Its planes are freed by FreeFrameStores.
DecoderFrame BlankFrame();
bool FrameStoresExist();
// True when the stores hold frames of the record's size in the chroma
// format now in force; a header met after their allocation may have
// changed either.
bool FrameStoresFit();
