// Frame access: one decode run per frame request, and the pixel output.
#pragma once

#include <cstdint>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

// Decodes from the restart I-picture before firstFrame up to lastFrame,
// delivering only the frames of the window [firstFrame, lastFrame] through
// the record's callback (-1 names firstFrame, the first frame delivered).
void DecodeMPEG(MpegInfo *info);
// The restart picture of a run for frame n: the last I-picture from which
// frame n and every reference it depends on are decoded, or entry 0.
int RestartPicture(const MpegInfo *info, int n);
void SeekRestartPicture();
void DecodeSequence(int32_t *frameNumber);

// Pixel output (DecoderFrameOut is declared in decoder/decoder.h).
// Converts the rows offset, offset + stride, ... of frame n and sends each
// to the host as a row message (code -5).
void SendRGB(const DecoderFrame &frame, int offset, int stride, int rows, int n);
// Chroma planes of frame's geometry (source and destination as the filters
// of the pixel output size them).
void UpsampleVertical(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination);
void UpsampleHorizontal(const DecoderFrame &frame, const unsigned char *source, unsigned char *destination);
void FreeColorPlanes();
