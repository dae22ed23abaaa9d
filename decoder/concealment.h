// What a damaged picture lacks: the macroblock rows that none of its slices
// reach (lost with a packet, or cut short by damage) are filled before the
// picture decoder writes the rest, from the picture's forward reference, or
// mid-grey for an I-picture and where the run has no such reference yet. So
// a frame depends on the stream alone, never on what an earlier picture left
// in the store, and it is the same whichever run decodes it.
//
// The picture decoder writes a slice only once the next start code has
// come: a slice's row is filled when the slice it was fed with leaves a gap
// behind it, before the decoder writes what it can of that slice.
#pragma once

// A picture header (either field's) begins a picture: no slice seen yet.
void ConcealPictureBegin();
// The picture decoder took a store for the picture (after the store roles
// rotated): chooses where missing rows come from, and fills the rows before
// the first slice, which came before the store was known.
void ConcealPictureAssigned(bool intra);
// True until a slice of the picture (field) is fed.
bool ConcealNoSliceYet();
// The slice for macroblock row row is about to be fed.
void ConcealBeforeSlice(int row);
// The picture's last slice has been fed; the next unit, which ends it, not
// yet. rows: the picture's macroblock rows (a field's for a field picture).
void ConcealPictureEnd(int rows);
