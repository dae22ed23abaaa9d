// What AnalyzeMPEG and the scan found of the analysed file, kept for the
// split.
#pragma once

#include <cstdint>

#include "analysis/mpeg_info.h"

struct ScanFindings {
    // Where the scan starts: the first start code, found by AnalyzeMPEG.
    int64_t firstOffset = 0;
    uint32_t firstCode = 0;
    // MPEG audio streams of a system stream, as the scan met them: bit n for
    // stream 0xC0 + n, and the first one's id (-1 when none).
    uint32_t mpegAudio = 0;
    int firstMpegAudio = -1;
};

const ScanFindings &ScanResult();
// Set by AnalyzeMPEG before the scan.
void SetScanStart(int64_t offset, uint32_t code);
// No MPEG audio stream met, as before a scan.
void ForgetScanAudio();
// After the scan: only the pictures a decoder can show from the file's
// start stay in the index (and the GOPs that hold them).
void KeepShownPictures(MpegInfo *info);
