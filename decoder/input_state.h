// What the decoder's input reads: the analysed file and, for a transport
// stream, the packet layout and the first program the analysis found.
// Part of the one decoder state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "container/packet_walker.h"
#include "container/raw_reader.h"
#include "container/transport.h"

// The decoder input's queue: the bytes read ahead of the bit window, with
// the file offset of each run of them, and the reader that fills it (the
// block reader for an elementary stream, the packet walker for a system
// stream, the transport layer over the block reader for a transport stream).
struct DecoderInputQueue {
    struct Segment {
        size_t at;       // queue index of the segment's first byte
        int64_t offset;  // its file offset; -1 past the end of the input
        bool afterLoss;  // bytes of the stream were lost right before it
    };
    RawReader raw{};
    bool rawOpen = false;
    std::unique_ptr<PacketWalker> walker;
    TransportLayer ts{};
    std::vector<uint8_t> fifo;
    size_t rd = 0;  // next unread byte
    std::vector<Segment> segments;
    bool ended = false;
    uint32_t lastInputBytes = 0xFFFFFFFF;  // the input's last bytes, low byte last
};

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
    DecoderInputQueue queue;
};

DecoderInputState &DecoderInput();
