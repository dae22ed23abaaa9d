// Where the scan starts: the first start code, found by AnalyzeMPEG.
#pragma once

#include <cstdint>

extern int64_t scanFirstOffset;
extern uint32_t scanFirstCode;
