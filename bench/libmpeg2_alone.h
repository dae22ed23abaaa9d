// The limit for frame access: libmpeg2 alone decoding the same pictures
// from the video elementary stream in memory, with its own frame buffers,
// no colour conversion and no callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ElementaryIndex {
    std::vector<size_t> pictures;   // offsets of picture start codes, coding order
    std::vector<size_t> sequences;  // offsets of sequence header codes
};

ElementaryIndex IndexElementary(const std::vector<uint8_t> &stream);

// Decodes pictures first..last (coding order), starting at the sequence
// header before first; returns the number of pictures libmpeg2 started.
int DecodeAlone(const std::vector<uint8_t> &stream, const ElementaryIndex &index, int first, int last);
void CloseAlone();

// libmpeg2 alone going on picture by picture, as a stepping user makes
// it: AloneStart positions at the sequence header before picture first;
// AloneDecodeTo(last) decodes the pictures up to last (coding order) that
// were not decoded yet and returns how many libmpeg2 started.
void AloneStart(const std::vector<uint8_t> &stream, const ElementaryIndex &index, int first);
int AloneDecodeTo(int last);
