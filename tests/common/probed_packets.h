// ffprobe's packets of a file's video stream, in stream order: for MPEG
// video one per frame (a field pair's two fields in one), the independent
// reading the picture sizes and types are checked against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "common/run_command.h"

namespace zunt_test {

struct ProbedPacket {
    long size;
    bool key;  // ffprobe's K flag: an I-picture
};

// stream: FFmpeg's stream specifier of the video (VideoStream).
inline std::vector<ProbedPacket> ProbedVideoPackets(const std::string &path, const std::string &stream = "v:0")
{
    CommandResult r = RunCommand("ffprobe -v error -select_streams " + stream +
                                 " -show_entries packet=size,flags -of csv=p=0 " + Quote(path));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<ProbedPacket> packets;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t comma = line.find(',');
        if (!line.empty() && comma != std::string::npos)
            packets.push_back({std::stol(line.substr(0, comma)), line.compare(comma + 1, 1, "K") == 0});
    }
    return packets;
}

// The packets of the pictures the program lists. Key skipped names the
// B-pictures right after the first listed picture; FFmpeg's parser makes
// packets of its own of the bytes before the first sequence header, so the
// listed ones are counted from the end.
inline std::vector<ProbedPacket> ListedPackets(const Fixture &f, std::vector<ProbedPacket> packets)
{
    int before = 0, leading = 0;
    if (!f.Has("skipped") || sscanf(f.Get("skipped").c_str(), "%d,%d", &before, &leading) != 2)
        return packets;
    long first = (long)packets.size() - (f.Int("pics") - 1) - leading - 1;
    if (first >= 0 && first + 1 + leading <= (long)packets.size()) {
        packets.erase(packets.begin() + first + 1, packets.begin() + first + 1 + leading);
        packets.erase(packets.begin(), packets.begin() + first);
    }
    return packets;
}

}  // namespace zunt_test
