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
