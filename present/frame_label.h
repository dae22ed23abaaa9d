// The frame list's line text: "number:type minutes:seconds:frame", the
// status line's "Frame N of COUNT, type, m:ss:ff", and the way back from
// what a user types (a frame number or such a time) to a frame number.
#pragma once

#include "analysis/mpeg_info.h"

// Play time of a frame number as the labels write it.
struct FrameTime {
    int minutes;
    int seconds;
    int frame;  // within the second
};
FrameTime FrameTimeOf(const MpegInfo *info, int index);

// Writes line index of info into buffer (80 characters with the zero),
// with the type of the frame the line shows (display order).
void FormatFrameLabel(char *buffer, const MpegInfo *info, int index);
// The same with a type letter the caller has worked out.
void FormatFrameLabel(char *buffer, const MpegInfo *info, int index, char type);

// "Frame 1234 of 7500, B, 0:00:49.09" (h:mm:ss.ff) into buffer (80
// characters with the zero).
void FormatFrameStatus(char *buffer, const MpegInfo *info, int index);

// A frame number ("1234"), a play time as the labels write it ("0:49:09",
// minutes:seconds:frame) or as the status line writes it ("0:00:49.09",
// hours:minutes:seconds.frame) to the frame it names. False when the
// text is neither or names no frame of the record.
bool ParseFrameTarget(const char *text, const MpegInfo *info, int *index);
