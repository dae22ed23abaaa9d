// The bitrate plot as rows of pixels for a PNG file, drawn without a
// display. Built as a module of its own (zunt-plot.so) that zunt-cli loads
// only for bitrate --png, so that its other verbs do not load Qt; hence no
// Qt here, and one C entry point that zunt-cli finds by name.
#pragma once

#include "present/bitrate.h"
#include "ui/plot/bitrate_plot_options.h"

// The module's file, and its entry point's name and type.
inline constexpr char kBitratePlotModule[] = "zunt-plot.so";
inline constexpr char kDrawBitratePixelsName[] = "ZuntDrawBitratePixels";

// Draws the plot into bgr: width * height pixels of blue, green, red, rows
// without padding. Null when drawn, else the reason.
extern "C" const char *ZuntDrawBitratePixels(const BitrateProfile *profile, int width, int height,
                                            const BitratePlotOptions *options, unsigned char *bgr);
using DrawBitratePixelsFunction = decltype(&ZuntDrawBitratePixels);
