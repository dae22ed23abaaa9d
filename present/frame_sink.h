// The user interface's end of the host callback, without a window system:
// delivered rows are assembled into FrameBuffer, one frame after another.
// The window program shows frames and message boxes through two hooks.
#pragma once

#include "analysis/mpeg_info.h"

// Blue, green, red per pixel; rows top to bottom, packed without padding.
// Null until the first run after a load (-1), freed by -4.
extern unsigned char *FrameBuffer;
extern int FrameCounter;  // number of the frame being assembled

// The size FrameBuffer was made for. It follows the record's size at the
// start of every run and of every frame, so a later sequence of another
// size gets a buffer of its own size; a frame never writes past the end.
int FrameBufferWidth();
int FrameBufferHeight();
// Rows stored of the frame being assembled.
int RowsStored();
// The frame whose completion calls the frameShown hook (set by -2).
int FrameSinkFrameToShow();
// The last frame completed in FrameBuffer came as two fields.
bool LastFrameInterlaced();

// Where the rows of an interlaced frame (handed out as its two fields) go:
// woven, each at its own frame row, as the frame is; or the fields stacked,
// the top field's rows in the upper part (one row more for an odd height)
// and the bottom field's below them, for looking at the fields apart.
// Progressive frames are the same either way. Woven unless set.
enum class FieldLayout { Woven, Stacked };
void SetFieldLayout(FieldLayout layout);
FieldLayout GetFieldLayout();

// The callback handed to AnalyzeMPEG: -1 starts a run (text = first frame
// number), -2 sets the frame to show, -3 shows a message box (text, caption),
// -4 frees FrameBuffer, -5 stores one row (text points to a HostRow), -6
// names the row's place in FrameBuffer, where it is converted (text points
// to a HostRowPlace).
// Other codes are ignored. Always returns 0.
int FrameSinkCallback(int code, char *text, const char *caption);
// When frame number `frame` is complete in FrameBuffer and is the frame to
// show (FrameBufferWidth x FrameBufferHeight pixels), it calls the
// frameShown hook (base/hooks.h), which may set another frame to show
// (-2), e.g. to collect a series of frames; for -3 the messageBox hook,
// which shows text with caption and an OK button.

// Frees FrameBuffer (as -4 does); for the window's destruction.
void FreeFrameBuffer();
