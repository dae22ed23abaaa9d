// In-place edits of one packet of a system or program stream, each keeping
// its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The packet (from its start code, size bytes) becomes a padding packet.
void MakePadding(uint8_t *packet, size_t size);

// Removes the time stamps of a video or audio packet whose header is
// header bytes long, in its MPEG-1 or MPEG-2 form: the bytes they took
// become stuffing. False when it had none.
bool DropTimeStamps(uint8_t *packet, size_t header);

// The presentation time stamp of a packet whose header is header bytes
// long, or -1 when it has none.
int64_t PacketTimeStamp(const uint8_t *packet, size_t header);

// The 5 bytes of a time stamp field: marker bits and the 4-bit prefix
// (0x2: PTS alone).
void PutTimeStamp(uint8_t *at, int prefix, int64_t pts);

// The header of an audio packet like the one of original (header bytes
// long, MPEG-1 or MPEG-2 form, its STD buffer field kept) with time stamp
// pts (-1: none) and stuffing bytes; its length field is left 0.
std::vector<uint8_t> AudioPacketHeader(const uint8_t *original, size_t header, int64_t pts, size_t stuffing);
