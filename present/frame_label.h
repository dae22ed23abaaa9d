// The frame list's line text: "number:type minutes:seconds:frame".
#pragma once

#include "analysis/mpeg_info.h"

// Writes line index of info into buffer (80 characters with the zero).
void FormatFrameLabel(char *buffer, const MpegInfo *info, int index);
