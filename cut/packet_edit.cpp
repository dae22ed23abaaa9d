/*
 * Edits MPEG-1 and MPEG-2 packet headers and converts their 33-bit time stamps. The top two bits
 * of byte 6 choose the form: binary 10 is MPEG-2, anything else is read as MPEG-1, where 0xFF
 * stuffing and an optional two-byte STD field precede the stamp. The in-place edits leave the
 * length field alone, so the packets behind stay where they are.
 */
#include "cut/packet_edit.h"

#include <cstring>

void MakePadding(uint8_t *packet, size_t size)
{
    packet[3] = 0xBE;
    if (size > 6)
        memset(packet + 6, 0xFF, size - 6);
}

bool DropTimeStamps(uint8_t *p, size_t header)
{
    if (header < 9)
        return false;
    if ((p[6] & 0xC0) == 0x80) {
        int flags = p[7] >> 6;
        size_t n = flags == 3 ? 10 : flags == 2 ? 5 : 0;
        size_t data = p[8];
        if (!n || n > data || 9 + data > header)
            return false;
        // The fields after the time stamps move up; stuffing ends the header.
        p[7] &= 0x3F;
        // p[8] is left unchanged, so the payload still starts at 9 + data: with data 8 and a lone
        // PTS, 3 bytes move up and 5 become 0xFF.
        memmove(p + 9, p + 9 + n, data - n);
        memset(p + 9 + data - n, 0xFF, n);
        return true;
    }
    size_t i = 6;
    while (i < header && p[i] == 0xFF)
        i++;
    size_t stuffing = i - 6;
    size_t std = i < header && (p[i] & 0xC0) == 0x40 ? 2 : 0;
    size_t j = i + std;
    if (j >= header)
        return false;
    size_t n = p[j] >= 0x30 ? 10 : p[j] >= 0x20 ? 5 : 0;
    if (!n || j + n > header)
        return false;
    // Saved first, since the longer stuffing run overwrites the STD bytes. A 13-byte header with
    // STD and PTS ends up as 6 bytes, four 0xFF, the STD pair and 0x0F.
    uint8_t buffer[2] = {p[i], std ? p[i + 1] : (uint8_t)0};
    size_t k = 6;
    for (; k < 6 + stuffing + n - 1; k++)
        p[k] = 0xFF;
    if (std) {
        p[k++] = buffer[0];
        p[k++] = buffer[1];
    }
    p[k] = 0x0F;
    return true;
}

namespace {

int64_t ReadStamp(const uint8_t *q)
{
    return (int64_t)(q[0] >> 1 & 7) << 30 | (int64_t)q[1] << 22 | (int64_t)(q[2] >> 1) << 15 | (int64_t)q[3] << 7 |
           q[4] >> 1;
}

}  // namespace

int64_t PacketTimeStamp(const uint8_t *p, size_t header)
{
    if (header < 9)
        return -1;
    if ((p[6] & 0xC0) == 0x80)
        return (p[7] & 0x80) && header >= 14 ? ReadStamp(p + 9) : -1;
    size_t i = 6;
    while (i < header && p[i] == 0xFF)
        i++;
    if (i < header && (p[i] & 0xC0) == 0x40)
        i += 2;
    // The mask accepts prefixes 2 and 3, as the PTS comes first even when a DTS follows.
    if (i + 5 > header || (p[i] & 0xE0) != 0x20)
        return -1;
    return ReadStamp(p + i);
}

// For example, prefix 2 and pts 90000 give the hex bytes 21 00 05 BF 21.
void PutTimeStamp(uint8_t *q, int prefix, int64_t pts)
{
    q[0] = (uint8_t)(prefix << 4 | (pts >> 29 & 0x0E) | 1);
    q[1] = (uint8_t)(pts >> 22);
    q[2] = (uint8_t)(pts >> 14 | 1);
    q[3] = (uint8_t)(pts >> 7);
    q[4] = (uint8_t)(pts << 1 | 1);
}

std::vector<uint8_t> AudioPacketHeader(const uint8_t *p, size_t header, int64_t pts, size_t stuffing)
{
    std::vector<uint8_t> h = {0, 0, 1, p[3], 0, 0};
    uint8_t stamp[5];
    if (pts >= 0)
        PutTimeStamp(stamp, 0x2, pts);
    if ((p[6] & 0xC0) == 0x80) {
        h.push_back(p[6]);
        // Flags other than the PTS one are cleared, because the original's further optional fields
        // are not copied.
        h.push_back(pts >= 0 ? 0x80 : 0x00);
        h.push_back((uint8_t)((pts >= 0 ? 5 : 0) + stuffing));
        if (pts >= 0)
            h.insert(h.end(), stamp, stamp + 5);
        h.insert(h.end(), stuffing, 0xFF);
        return h;
    }
    h.insert(h.end(), stuffing, 0xFF);
    size_t i = 6;
    while (i < header && p[i] == 0xFF)
        i++;
    if (i + 1 < header && (p[i] & 0xC0) == 0x40) {
        h.push_back(p[i]);
        h.push_back(p[i + 1]);
    }
    if (pts >= 0)
        h.insert(h.end(), stamp, stamp + 5);
    else
        h.push_back(0x0F);
    return h;
}
