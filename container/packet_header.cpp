/*
 * Moves an offset over a packet's header, MPEG-2 or MPEG-1 by the top two bits of byte 6, and
 * checks it against avail before each further read; *payload is written only on ok.
 */
#include "container/packet_header.h"

HeaderResult ParsePacketHeader(const unsigned char *unit, int avail, int *payload)
{
    int i = 6;
    if (i >= avail)
        return HeaderResult::cut;
    if ((unit[i] & 0xC0) == 0x80) {
        // MPEG-2 PES header: the header data length sits at offset 8.
        if (8 >= avail)
            return HeaderResult::cut;
        // With unit[8] == 5 the payload starts at 14.
        i = 9 + unit[8];
    } else {
        while (unit[i] == 0xFF)
            if (++i >= avail)
                return HeaderResult::cut;
        if (unit[i] >= 0x40) {
            if (unit[i] >= 0x80)
                return HeaderResult::badByte;
            i += 2;  // STD buffer scale and size
            if (i >= avail)
                return HeaderResult::cut;
            if (unit[i] >= 0x40)
                return HeaderResult::badAfterStd;
        }
        if (unit[i] >= 0x30)
            i += 10;
        else if (unit[i] >= 0x20)
            i += 5;
        else if (unit[i] == 0x0F)
            i += 1;
        else
            return HeaderResult::badTimeStamp;
    }
    // Equality passes: a header ending exactly at avail gives ok with an empty payload.
    if (i > avail)
        return HeaderResult::cut;
    *payload = i;
    return HeaderResult::ok;
}
