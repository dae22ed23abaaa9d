// bitrate --png draws with Qt, which zunt-cli loads only then: the plot is
// a module of its own, looked for beside zunt-cli (the build tree) and in
// the package's library folder, found relative to zunt-cli itself.
#pragma once

#include <string>

#include "ui/plot/bitrate_png.h"

// The module's drawing function, or null with the reason in *error
// ("... --png is not available").
DrawBitratePixelsFunction LoadBitratePlot(std::string *error);
