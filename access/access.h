// Frame access: frame requests served by decode runs and the frame cache,
// and the pixel output.
#pragma once

#include <cstdint>

#include "access/decode_run.h"
#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

class FrameCache;

// Delivers frames first to last through the record's callback (-1 names
// first, the first frame delivered): from the frame cache, by going on with
// the decode run of the call before when that reaches them as a new run
// would, or from a new run at the restart I-picture before first.
void DecodeMPEG(MpegInfo *info, int first, int last);
// Ends the delivery under way after the frame being sent (or, called from
// the decoder's side, after the picture being decoded); for the host
// callback and the hooks. The next DecodeMPEG delivers again.
void StopDecoding();
// Ends the decode run and empties the frame cache and the conversion's
// rows; the release of a stream and every analysis call it.
void ReleaseFrameAccess();
// The cache DecodeMPEG keeps (for tests and benchmarks).
FrameCache &FrameAccessCache();
// Whether DecodeMPEG for frame n would go on with the run it has.
bool FrameAccessCanContinueTo(int n);

// Pixel output (DecoderFrameOut is declared in decoder/decoder.h: inside a
// decode run it hands the frame to the run, otherwise it converts and
// sends it).
// Converts and sends a frame a decode run handed out, as its hand-out
// would have: rows, or the two fields one after the other.
void SendFrame(const HandedFrame &frame);
// Rows of the field of an interlaced frame that starts at row offset /
// coded width: every frame row of its parity, so that an odd height gets
// its last row (the top field has one row more).
int FieldRows(const DecoderFrame &frame, int offset);
// Converts the rows offset, offset + stride, ... of frame n and sends each
// to the host as a row message (code -5).
void SendRGB(const DecoderFrame &frame, int offset, int stride, int rows, int n);
// Chroma planes of frame's geometry (source and destination as the filters
// of the pixel output size them).
void UpsampleVertical(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination);
void UpsampleHorizontal(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination);
void FreeColorPlanes();
