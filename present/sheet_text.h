// Texts of the information sheet's two pages.
#pragma once

#include "analysis/mpeg_info.h"

// The four lines (controls 1020 to 1023) of the page titled title
// ("General", or anything else for "Details"); each 80 characters. The
// Details page's bit rate line adds the measured average to the header's.
void FormatSheetLines(char lines[4][80], const MpegInfo *info, const char *title);

// The container line of the "Details" page (control 1024): the transport
// stream's video PID ("Transport stream, PID 0x1011"); empty for the other kinds.
void FormatContainerLine(char line[80]);
