// The header bit reader against a bit-at-a-time reading, at every bit
// offset and field width, up to and past the end of its bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "container/bit_reader.h"

namespace {

uint32_t OneByOne(const std::vector<uint8_t> &d, size_t bit, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++, bit++)
        v = v << 1 | (bit / 8 < d.size() ? (d[bit / 8] >> (7 - bit % 8)) & 1u : 0u);
    return v;
}

TEST(BitReader, EveryWidthAtEveryOffsetReadsTheBitsInOrder)
{
    std::mt19937 random(3);
    std::vector<uint8_t> d(9);
    for (uint8_t &b : d)
        b = (uint8_t)random();
    for (size_t bit = 0; bit <= d.size() * 8 + 8; bit++) {
        for (int n = 1; n <= 32; n++) {
            BitReader r{d.data(), d.size(), bit};
            ASSERT_EQ(PeekBits(&r, n), OneByOne(d, bit, n)) << "bit " << bit << " width " << n;
            ASSERT_EQ(ReadBits(&r, n), OneByOne(d, bit, n));
            ASSERT_EQ(r.bit, bit + (size_t)n);
        }
    }
}

}  // namespace
