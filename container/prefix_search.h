// The search for start code prefixes 00 00 01, many bytes per step: the one
// search of the scan, the decoder input and the packet layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The first j in [from, to) with d[j - 2] == 0, d[j - 1] == 0 and d[j] == 1,
// or `to` when there is none. from must be at least 2.
size_t FindPrefixOne(const uint8_t *d, size_t from, size_t to);
// The same for start codes that are no slice's (code byte d[j + 1] outside
// 0x01 .. 0xAF), for a reader that passes slices over; d[to] must be
// readable.
size_t FindPrefixOneNotSlice(const uint8_t *d, size_t from, size_t to);

// The search's forms for this processor, fastest first (the first is the
// one the functions above use); the tests hold each to the same results.
using PrefixFinder = size_t (*)(const uint8_t *d, size_t from, size_t to);
struct PrefixFinders {
    PrefixFinder prefixOne, notSlice;
};
std::vector<PrefixFinders> PrefixSearchVariants();
