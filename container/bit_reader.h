// MSB-first bit reader over a run of bytes (a start-code unit, or the
// decoder input's window); reads past the end give zeros.
#pragma once

#include <cstddef>
#include <cstdint>

struct BitReader {
    const uint8_t *data;
    size_t length;
    size_t bit;  // bits already read
};

// The next n bits (1 to 32), not consumed.
inline uint32_t PeekBits(const BitReader *r, int n)
{
    size_t byte = r->bit >> 3;
    uint64_t v = 0;
    for (size_t i = 0; i < 5; i++)
        v = v << 8 | (byte + i < r->length ? r->data[byte + i] : 0u);
    v = (v << (r->bit & 7)) & 0xFFFFFFFFFFull;  // 40 bits, the first unread one on top
    return (uint32_t)(v >> (40 - n));
}

inline uint32_t ReadBits(BitReader *r, int n)
{
    uint32_t v = PeekBits(r, n);
    r->bit += (size_t)n;
    return v;
}
