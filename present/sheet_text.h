// Texts of the information sheet's two pages.
#pragma once

#include "analysis/mpeg_info.h"

// The four lines (controls 1020 to 1023) of the page titled title
// ("General", or anything else for "Details"); each 80 characters.
void FormatSheetLines(char lines[4][80], const MpegInfo *info, const char *title);
