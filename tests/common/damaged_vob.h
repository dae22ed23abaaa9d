// A DVD-like program stream with 30 KB in its middle overwritten by bytes
// from elsewhere in the file: packs and packets cut off, foreign packet
// headers and slices where the packet layer expects a unit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/temp_file.h"

namespace zunt_test {

inline std::vector<uint8_t> DamagedVob()
{
    std::vector<uint8_t> b = ReadAll(FixturePath("ps2_vob.mpg"));
    const size_t at = 100000, from = 180500, n = 30 * 1024;
    if (b.size() >= from + n)
        std::copy(b.begin() + (long)from, b.begin() + (long)(from + n), b.begin() + (long)at);
    return b;
}

constexpr int kDamagedVobWidth = 720, kDamagedVobHeight = 576, kDamagedVobFrames = 25;

}  // namespace zunt_test
