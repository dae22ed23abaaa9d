// The header of a video or audio packet, in its MPEG-1 or MPEG-2 form: the
// one reading of it for the decoder's packet layer and the demultiplexer.
#pragma once

enum class HeaderResult {
    ok,
    badByte,       // 0x80 or more after the stuffing
    badAfterStd,   // 0x40 or more after the STD buffer field
    badTimeStamp,  // below 0x20 and not 0x0F where the time stamps start
    cut,           // needs bytes beyond avail
};

// unit: the packet from its start code; avail: how many of its bytes may be
// read (its own size or the window's valid bytes, whichever is less). On ok,
// *payload is the offset of the payload, at most avail.
HeaderResult ParsePacketHeader(const unsigned char *unit, int avail, int *payload);
