/*
 * Collects sequence header offsets and looks them up. They must be noted in ascending order for
 * the binary search; lookups give -1 when nothing fits.
 */
#include <algorithm>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/decoder_core.h"


void DecoderNoteSequenceHeader(int64_t offset)
{
    decoderCore.sequenceOffsets.push_back(offset);
}

void DecoderForgetSequenceHeaders()
{
    std::vector<int64_t>().swap(decoderCore.sequenceOffsets);
}

int64_t DecoderFirstSequenceHeader()
{
    return decoderCore.sequenceOffsets.empty() ? -1 : decoderCore.sequenceOffsets.front();
}

int64_t DecoderSequenceHeaderBefore(int64_t pos)
{
    // Strictly before: with 0, 500 and 900 noted, pos 500 gives 0.
    auto it = std::lower_bound(decoderCore.sequenceOffsets.begin(), decoderCore.sequenceOffsets.end(), pos);
    return it == decoderCore.sequenceOffsets.begin() ? -1 : *(it - 1);
}
