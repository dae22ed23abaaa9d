// MSB-first bit reader over one start-code unit; reads past the end give zeros.
#pragma once

#include <cstddef>
#include <cstdint>

struct BitReader {
    const uint8_t *data;
    size_t length;
    size_t bit;
};

inline uint32_t ReadBits(BitReader *r, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++) {
        size_t byte = r->bit >> 3;
        uint32_t b = byte < r->length ? (r->data[byte] >> (7 - (r->bit & 7))) & 1 : 0;
        v = v << 1 | b;
        r->bit++;
    }
    return v;
}
