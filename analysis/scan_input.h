// The picture index after the scan.
#pragma once

#include <cstdint>

#include "analysis/mpeg_info.h"

// After the scan: only the pictures a decoder can show from the file's
// start stay in the index (and the GOPs that hold them).
void KeepShownPictures(MpegInfo *info);
