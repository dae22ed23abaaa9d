// The packet layer of MPEG-1 system streams and MPEG-2 program streams:
// passes on the payload of video stream 0xE0 and drops everything else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/raw_reader.h"

enum SystemEnd { SYSTEM_RUNNING = 0, SYSTEM_END_CODE = 1, SYSTEM_EOF = 2 };

struct SystemLayer {
    RawReader *raw;
    int fatal;           // 1: malformed headers end the process; 0: resynchronise
    uint64_t remaining;  // payload bytes left in the current video packet
    int sawAudio;        // a packet of audio stream 0xC0 was met
    int ended;           // SystemEnd
};

void SystemInit(SystemLayer *s, RawReader *raw, int fatal);
// The next run of video payload bytes, at most limit long (consumed at
// once; valid until the next call). Returns 0 when the layer has ended.
size_t SystemNextPayload(SystemLayer *s, const uint8_t **data, int64_t *offset, size_t limit);
