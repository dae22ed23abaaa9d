// The frame sink's window side: the chosen frame shown in the picture
// control and message boxes over the main dialog (the main dialog's
// FrameSink is the callback handed to AnalyzeMPEG).
#pragma once

#include "ui/platform/gdi.h"

// Describes FrameBuffer to the bitmap creation.
extern BITMAPINFOHEADER FrameBitmapHeader;

// The initial values the main dialog sets: 32 x -16, 24 bits, uncompressed.
void InitFrameBitmapHeader();

// A screen-compatible bitmap of packed 24-bit rows (blue, green, red), or
// null for a null header.
HBITMAP MakeFrameBitmap(const BITMAPINFOHEADER *header, const unsigned char *pixels);

// Shows complete frames in the main dialog's picture and the sink's
// message boxes over it; the main dialog installs them when it is made.
void InstallWindowHooks();
