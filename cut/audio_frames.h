// The frames of the audio streams a system, program or transport stream
// carries, as far as a cut needs them: where one begins, how long it is and
// how long it plays.
#pragma once

#include <cstddef>
#include <cstdint>

enum class AudioCoding { mpeg, ac3, dts, aac, lpcm, other };

// The coding of stream id (0xC0-0xDF, or 0xBD with sub-stream id sub).
AudioCoding AudioCodingOf(int streamId, int sub);

struct AudioFrame {
    size_t length = 0;   // bytes, 0 when no valid header starts there
    double ticks = 0;    // playing time at 90 kHz
};

// The frame whose header starts at p (avail bytes readable). LPCM and
// unknown codings have no frames.
AudioFrame AudioFrameAt(AudioCoding coding, const uint8_t *p, size_t avail);

// The bytes a DVD LPCM stream plays per 90 kHz tick, from the three bytes
// of its sub-stream header after the first access unit pointer; 0 when
// they name no valid format.
double LpcmBytesPerTick(const uint8_t *format);
