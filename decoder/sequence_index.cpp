#include <algorithm>
#include <vector>

#include "decoder/decoder.h"

static std::vector<int64_t> sequenceOffsets;

void DecoderNoteSequenceHeader(int64_t offset)
{
    sequenceOffsets.push_back(offset);
}

void DecoderForgetSequenceHeaders()
{
    std::vector<int64_t>().swap(sequenceOffsets);
}

int64_t DecoderSequenceHeaderBefore(int64_t pos)
{
    auto it = std::lower_bound(sequenceOffsets.begin(), sequenceOffsets.end(), pos);
    return it == sequenceOffsets.begin() ? -1 : *(it - 1);
}
