// The bitrate plot as a PNG file of the given size, drawn without a display
// and written by the one image writer (safely, beside its place).
#pragma once

#include "ui/plot/bitrate_plot.h"

// Null when written, else the reason (the output's failure text).
const char *SaveBitratePng(const char *path, const BitrateProfile &profile, int width, int height,
                           const BitratePlotOptions &options, int sourceFd);
