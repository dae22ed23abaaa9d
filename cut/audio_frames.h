// The frames of the audio streams a program stream carries, as far as a
// cut needs them: where one begins and how long it is.
#pragma once

#include <cstddef>
#include <cstdint>

enum class AudioCoding { mpeg, ac3, dts, other };

// The coding of stream id (0xC0-0xDF, or 0xBD with sub-stream id sub).
AudioCoding AudioCodingOf(int streamId, int sub);

// The length in bytes of the frame whose header starts at p (avail bytes
// readable), or 0 when no valid header of that coding starts there.
size_t AudioFrameLength(AudioCoding coding, const uint8_t *p, size_t avail);
