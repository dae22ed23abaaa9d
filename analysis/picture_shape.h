// The first picture's field order and sample aspect ratio, for the record.
#pragma once

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

// From the stream state after the first picture's headers were read, and
// the record's picture size.
void KeepPictureShape(MpegInfo *info, const DecoderStreamState &stream);
