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
    // The end of the pack that starts at group.
    int64_t GroupEnd(int64_t group) const;
};

// The elementary stream's layout: [from, size).
VideoLayout ElementaryLayout(int64_t from, int64_t size);

// The video packets (stream 0xE0) of a system or program stream from
// offset from on, up to the end of the first pack that starts after
// until. Empty on success, else the message.
std::string ProgramLayout(int fd, int64_t from, int64_t until, VideoLayout *layout);

// n video bytes from pos on (fewer at the end of the stream).
bool ReadVideo(const VideoLayout &layout, int fd, int64_t pos, size_t n, std::vector<uint8_t> *bytes);
