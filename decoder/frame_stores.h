// The three frame stores of the sequence runs (decoderCore.stores): backward
// and forward reference and the auxiliary store for B-pictures, three
// planes each.
#pragma once

#include <cstdint>

#include "decoder/decoder_core.h"

// Allocates the stores for the record's size when they are missing or of
// another size (fatal texts on failure); clears new stores to black, and
// stores a sequence run before left (DecoderEndSequence keeps them).
void EnsureFrameStores();
void FreeFrameStores();
bool FrameStoresExist();
// The picture decoder is writing a picture of this geometry and these
// flags into store: noted when the geometry is the one the stores were
// made for (the decoder writes into them only then).
void NoteDecodedPicture(FrameStore &store, const DecoderFrame &decoded, int progressiveSequence);
// A black frame of the record's size, for a frame that must go out in a
// size larger than its store. Its planes are freed by FreeFrameStores.
DecoderFrame BlankFrame();
