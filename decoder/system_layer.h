// The packet layer of MPEG-1 system streams and MPEG-2 program streams:
// passes on the payload of video stream 0xE0 and drops everything else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/raw_reader.h"

enum SystemEnd { SYSTEM_RUNNING = 0, SYSTEM_END_CODE = 1, SYSTEM_EOF = 2 };

struct SystemLayer {
    RawReader *raw;
    int fatal;           // 1: malformed headers end the process; 0: resynchronise
    uint64_t remaining;  // payload bytes left in the current video packet
    int sawAudio;        // an audio packet was met (see IsAudioPacket)
    uint32_t mpegAudio;  // bit n: a packet of MPEG audio stream 0xC0 + n was met
    int firstMpegAudio;  // the first MPEG audio stream id met, or -1
    int ended;           // SystemEnd
};

void SystemInit(SystemLayer *s, RawReader *raw, int fatal);
// The next run of video payload bytes, at most limit long (consumed at
// once; valid until the next call). Returns 0 when the layer has ended.
size_t SystemNextPayload(SystemLayer *s, const uint8_t **data, int64_t *offset, size_t limit);

// Skips to the next 0x000001 prefix in the raw input; false at the end.
bool SkipToPrefix(RawReader *r);

// Whether a packet of stream id code carries audio: MPEG audio streams
// 0xC0-0xDF, and in private stream 1 (0xBD) the AC-3 (0x80-0x87), DTS
// (0x88-0x8F) and LPCM (0xA0-0xA7) sub-streams, whose id is the payload's
// first byte (sub, -1 when the packet has no payload).
bool IsAudioPacket(int code, int sub);
// The sub-stream id of a private stream 1 packet (unit from its start code,
// avail bytes of it readable), or -1.
int PrivateSubStream(const uint8_t *unit, size_t avail);
