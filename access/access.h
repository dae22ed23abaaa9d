// Frame access: frame requests served by decode runs and the frame cache,
// and the pixel output.
#pragma once

#include <cstdint>

#include "access/decode_run.h"
#include "access/frame_out.h"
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

// Chroma planes of frame's geometry (source and destination as the filters
// of the pixel output size them).
void UpsampleVertical(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination);
void UpsampleHorizontal(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination);
