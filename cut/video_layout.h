// Where the video stream's bytes lie in the file: one span for an
// elementary stream, one per video packet of a system or program stream.
// Positions of video bytes are their file offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VideoSpan {
    int64_t offset = 0, size = 0;  // the payload bytes
    int64_t packet = -1;           // the packet's first byte (-1: elementary stream)
    int64_t packetEnd = -1;        // one past its last byte
    int64_t group = 0;             // the pack holding it: the unit a cut keeps whole
    // The PES header whose time stamps name this payload's first picture:
    // the file offset of its first byte, its size and the packet holding it.
    int64_t header = -1;
    int64_t headerSize = 0;
    int64_t headerPacket = -1;
};

struct VideoLayout {
    std::vector<VideoSpan> spans;
    // Pack starts in file order and the end of the last one the walk met.
    std::vector<int64_t> groups;
    int64_t groupsEnd = 0;

    // The span holding position pos, or the first one after it; spans.size() when none.
    size_t SpanAt(int64_t pos) const;
    // The video position n bytes after / before pos, following the spans;
    // -1 when the stream has fewer.
    int64_t Forward(int64_t pos, int64_t n) const;
    int64_t Back(int64_t pos, int64_t n) const;
    int64_t End() const { return spans.empty() ? 0 : spans.back().offset + spans.back().size; }
    // Transport streams: the packet size (0 otherwise) and the packets that
    // start a PAT or PMT section, in file order.
    int packetSize = 0;
    std::vector<int64_t> patPackets, pmtPackets;
    // The end of the pack that starts at group.
    int64_t GroupEnd(int64_t group) const;
};

// The elementary stream's layout: [from, size).
VideoLayout ElementaryLayout(int64_t from, int64_t size);

// The video packets (stream 0xE0) of a system or program stream from
// offset from on, up to the end of the first pack that starts after
// until. Empty on success, else the message.
std::string ProgramLayout(int fd, int64_t from, int64_t until, VideoLayout *layout);

// The video PES packets of a transport stream (packetSize 188 or 192, PID
// pid) from the packet at from on, up to the packet after until. Each TS
// packet is a group (from its time stamp for 192-byte packets).
std::string TransportLayout(int fd, int packetSize, int pid, int64_t from, int64_t until, VideoLayout *layout);

// n video bytes from pos on (fewer at the end of the stream).
bool ReadVideo(const VideoLayout &layout, int fd, int64_t pos, size_t n, std::vector<uint8_t> *bytes);
