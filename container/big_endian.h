// Values the stream syntax stores big-endian: n bytes (1 to 4) from p, the
// first the most significant, unsigned.
#pragma once

#include <cstdint>

inline uint32_t ReadBigEndian(const uint8_t *p, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; i++)
        value = value << 8 | p[i];
    return value;
}
