// The shared 00 00 01 search against a byte-by-byte reading, on buffers
// whose prefixes sit at the edges of the 16-, 32- and 64-byte steps, with
// and without slice codes, in every form of the search this processor runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "container/prefix_search.h"

namespace {

size_t Plain(const std::vector<uint8_t> &d, size_t from, size_t to)
{
    for (size_t j = from; j < to; j++)
        if (d[j - 2] == 0 && d[j - 1] == 0 && d[j] == 1)
            return j;
    return to;
}

TEST(PrefixSearch, FindsTheFirstPrefixWhereverItLies)
{
    std::mt19937 random(7);
    for (size_t size : {3u, 17u, 18u, 34u, 35u, 66u, 67u, 100u, 131u}) {
        for (size_t at = 2; at < size; at++) {
            // Bytes 0x01 and single zeros everywhere, none forming a prefix.
            std::vector<uint8_t> d(size);
            for (size_t i = 0; i < size; i++)
                d[i] = i % 3 == 1 ? 0 : (uint8_t)(1 + random() % 255);
            d[at - 2] = 0;
            d[at - 1] = 0;
            d[at] = 1;
            for (const PrefixFinders &f : PrefixSearchVariants()) {
                for (size_t from = 2; from <= size; from++)
                    ASSERT_EQ(f.prefixOne(d.data(), from, size), Plain(d, from, size))
                        << "size " << size << " prefix at " << at << " from " << from;
                // The end bounds the search: a prefix at or past it is not found.
                ASSERT_EQ(f.prefixOne(d.data(), 2, at), Plain(d, 2, at));
            }
        }
    }
}

TEST(PrefixSearch, RandomBuffersAgreeWithThePlainReading)
{
    std::mt19937 random(11);
    for (int round = 0; round < 200; round++) {
        std::vector<uint8_t> d(2 + random() % 300);
        for (uint8_t &b : d)
            b = (uint8_t)(random() % 3);  // many zeros and ones
        size_t from = 2 + random() % (d.size() - 1);
        for (const PrefixFinders &f : PrefixSearchVariants())
            ASSERT_EQ(f.prefixOne(d.data(), from, d.size()), Plain(d, from, d.size())) << "round " << round;
    }
}

// Skipping slices: the first prefix whose code byte (after the 0x01) is
// not 0x01 .. 0xAF, with code bytes of every class around each step edge.
TEST(PrefixSearch, NotSliceSkipsExactlyTheSliceCodes)
{
    std::mt19937 random(13);
    const uint8_t codes[] = {0x00, 0x01, 0x02, 0x7F, 0xAE, 0xAF, 0xB0, 0xB3, 0xB5, 0xB8, 0xC0, 0xE0, 0xFF};
    for (int round = 0; round < 3000; round++) {
        std::vector<uint8_t> d(4 + random() % 200);
        for (uint8_t &b : d)
            b = (uint8_t)(random() % 3 ? random() % 2 : codes[random() % sizeof codes]);
        size_t to = d.size() - 1;  // d[to] is the code byte of a prefix ending at to - 1
        size_t from = 2 + random() % (to - 1);
        size_t want = to;
        for (size_t j = from; j < to; j++)
            if (d[j - 2] == 0 && d[j - 1] == 0 && d[j] == 1 && !(d[j + 1] >= 0x01 && d[j + 1] <= 0xAF)) {
                want = j;
                break;
            }
        for (const PrefixFinders &f : PrefixSearchVariants())
            ASSERT_EQ(f.notSlice(d.data(), from, to), want) << "round " << round;
        ASSERT_EQ(FindPrefixOneNotSlice(d.data(), from, to), want) << "round " << round;
    }
}

}  // namespace
