/*
 * Finds start codes in an MPEG video stream in memory and feeds byte ranges cut at them to
 * libmpeg2, counting the pictures it starts. IndexElementary comes first, since both ways of
 * decoding take their ranges from its offsets. DecodeAlone and the stepping pair share one
 * decoder, so a DecodeAlone between AloneStart and AloneDecodeTo discards the state the steps
 * build on.
 */
#include "bench/libmpeg2_alone.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <mpeg2.h>
}

namespace {

mpeg2dec_t *decoder = nullptr;

// The stepping decoder's stream and how far it was fed.
const std::vector<uint8_t> *steppedStream;
const ElementaryIndex *steppedIndex;
size_t fedTo;
int decodedTo;

int Parse()
{
    int pictures = 0;
    for (;;) {
        mpeg2_state_t s = mpeg2_parse(decoder);
        if (s == STATE_BUFFER)
            break;
        if (s == STATE_PICTURE)
            pictures++;
    }
    return pictures;
}

}  // namespace

ElementaryIndex IndexElementary(const std::vector<uint8_t> &stream)
{
    ElementaryIndex index;
    const uint8_t *d = stream.data();
    size_t n = stream.size();
    for (size_t i = 0; i + 3 < n;) {
        // Looks for the 01 of 00 00 01, ending one byte early so that d[j + 1] can be read. With
        // 00 00 01 B3 at offset 0, j is 2 and 0 is stored.
        const uint8_t *one = static_cast<const uint8_t *>(memchr(d + i + 2, 1, n - i - 3));
        if (!one)
            break;
        size_t j = (size_t)(one - d);
        if (d[j - 1] == 0 && d[j - 2] == 0) {
            if (d[j + 1] == 0x00)
                index.pictures.push_back(j - 2);
            else if (d[j + 1] == 0xB3)
                index.sequences.push_back(j - 2);
        }
        i = j - 1;
    }
    return index;
}

int DecodeAlone(const std::vector<uint8_t> &stream, const ElementaryIndex &index, int first, int last)
{
    if (!decoder)
        decoder = mpeg2_init();
    size_t at = index.pictures[(size_t)first];
    auto seq = std::lower_bound(index.sequences.begin(), index.sequences.end(), at);
    // With sequences at 0 and 5000 and the picture at 5040, lower_bound gives the end, and the
    // entry before it is 5000.
    size_t from = seq == index.sequences.begin() ? 0 : *(seq - 1);
    // The next picture's start code finishes the last one, as in a run.
    size_t to = (size_t)last + 1 < index.pictures.size() ? index.pictures[(size_t)last + 1] + 4 : stream.size();
    mpeg2_reset(decoder, 1);
    uint8_t *p = const_cast<uint8_t *>(stream.data());
    mpeg2_buffer(decoder, p + from, p + to);
    return Parse();
}

void AloneStart(const std::vector<uint8_t> &stream, const ElementaryIndex &index, int first)
{
    if (!decoder)
        decoder = mpeg2_init();
    // Only addresses are kept: stream and index must outlive the last AloneDecodeTo.
    steppedStream = &stream;
    steppedIndex = &index;
    size_t at = index.pictures[(size_t)first];
    auto seq = std::lower_bound(index.sequences.begin(), index.sequences.end(), at);
    fedTo = seq == index.sequences.begin() ? 0 : *(seq - 1);
    decodedTo = first - 1;
    mpeg2_reset(decoder, 1);
}

int AloneDecodeTo(int last)
{
    const ElementaryIndex &index = *steppedIndex;
    if (last <= decodedTo)
        return 0;
    size_t to = (size_t)last + 1 < index.pictures.size() ? index.pictures[(size_t)last + 1] + 4 : steppedStream->size();
    uint8_t *p = const_cast<uint8_t *>(steppedStream->data());
    mpeg2_buffer(decoder, p + fedTo, p + to);
    // The next call goes on behind the start code already fed; libmpeg2 keeps its parsing state
    // between buffers.
    fedTo = to;
    decodedTo = last;
    return Parse();
}

void CloseAlone()
{
    if (decoder)
        mpeg2_close(decoder);
    decoder = nullptr;
}
