// What the decoder's input reads: the analysed file and, for a transport
// stream, the packet layout and the first program the analysis found.
// Part of the one decoder state.
#pragma once

#include <vector>

#include "container/transport.h"

struct DecoderInputState {
    // The analysed file (opened by the analysis, repositioned by frame
    // access, read by the demultiplexer, closed by the release); -1 when
    // not open.
    int fd = -1;
    // 1 when the analysed file is a transport stream (systemStream is set too).
    int transportStream = 0;
    TransportFormat transportFormat = {0, 0, -1, 0};
    // The first program's elementary streams, as its PMT lists them.
    std::vector<TsElementary> transportStreams;
};

DecoderInputState &DecoderInput();
