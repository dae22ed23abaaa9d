// Where the scan starts: the first start code, found by AnalyzeMPEG.
#pragma once

#include <cstdint>

extern int64_t scanFirstOffset;
extern uint32_t scanFirstCode;
// MPEG audio streams of a system stream, as the scan met them: bit n for
// stream 0xC0 + n, and the first one's id (-1 when none).
extern uint32_t scanMpegAudio;
extern int scanFirstMpegAudio;
