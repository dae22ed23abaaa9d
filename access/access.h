// Frame access: one decode run per frame request, and the pixel output.
#pragma once

#include <cstdint>

#include "analysis/mpeg_info.h"

// Decodes from the restart I-picture before firstFrame up to lastFrame,
// delivering only the frames of the window [firstFrame, lastFrame] through
// the record's callback (-1 names firstFrame, the first frame delivered).
void DecodeMPEG(MpegInfo *info);
void SeekRestartPicture();
void DecodeSequence(int32_t *frameNumber);

// Pixel output (DecoderFrameOut is declared in decoder/decoder.h).
// Converts the rows offset, offset + stride, ... of frame n and sends each
// to the host as a row message (code -5).
void SendRGB(unsigned char *planes[3], int offset, int stride, int rows, int n);
void UpsampleVertical(const unsigned char *source, unsigned char *destination);
void UpsampleHorizontal(const unsigned char *source, unsigned char *destination);
void FreeColorPlanes();
