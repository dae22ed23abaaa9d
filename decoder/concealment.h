// What a damaged picture lacks: the macroblocks that none of its slices
// reach (lost with a packet, or left when damage ended a slice early) come
// from the picture's forward reference, or are mid-grey for an I-picture
// and where the run has no such reference yet. The store a picture is
// decoded into is filled so before the picture decoder writes it, so a
// frame depends on the stream alone, never on what an earlier picture left
// in the store, and it is the same whichever run decodes it.
#pragma once

// A picture header (either field's) begins a picture: no slice fed yet.
void ConcealPictureBegin();
// The picture decoder took a store for the picture (after the store roles
// rotated): fills it from where the missing macroblocks come from.
void ConcealPictureAssigned(bool intra);
// A slice of the picture is about to be fed.
void ConcealSliceFed();
// True until a slice of the picture (field) is fed.
bool ConcealNoSliceYet();

// The second field of a frame whose first field is an I-picture begins
// (predicted: it is not an I-picture itself). A run that starts at that
// frame, as every run from an I-picture does, has not decoded the
// reference before it, and an intact stream's I-frame does not depend on
// it; damage can make the field refer to it all the same. That store reads
// as mid-grey while the field decodes, in every run, and is put back
// (ConcealSecondFieldDone) before anything else uses it.
void ConcealSecondFieldBegin(bool predicted);
// The field is decoded, or the decoder starts afresh: the store put aside
// is as it was.
void ConcealSecondFieldDone();
// The stores are made anew or freed: nothing put aside stays.
void ConcealForgetHeld();
