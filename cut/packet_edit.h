// In-place edits of one packet of a system or program stream, each keeping
// its length.
#pragma once

#include <cstddef>
#include <cstdint>

// The packet (from its start code, size bytes) becomes a padding packet.
void MakePadding(uint8_t *packet, size_t size);

// Removes the time stamps of a video or audio packet whose header is
// header bytes long, in its MPEG-1 or MPEG-2 form: the bytes they took
// become stuffing. False when it had none.
bool DropTimeStamps(uint8_t *packet, size_t header);
