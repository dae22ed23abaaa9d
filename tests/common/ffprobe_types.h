// ffprobe's picture types of a file's video stream, the reference for the
// type letters of the list.
#pragma once

#include <string>

#include "common/run_command.h"

namespace zunt_test {

// ffprobe's pict_type of every frame FFmpeg outputs, in output order; on a
// failure *error says why. stream: FFmpeg's stream specifier of the video
// (VideoStream in common/expected.h).
inline std::string FFprobeTypes(const std::string &file, std::string *error, const std::string &stream = "v:0")
{
    CommandResult r = RunCommand("ffprobe -v error -threads 1 -select_streams " + stream +
                                 " -show_entries frame=pict_type -of compact=p=0 " + Quote(file));
    if (r.status != 0)
        *error = "ffprobe failed on " + file + ": " + r.err;
    std::string types;
    for (size_t at = r.out.find("pict_type="); at != std::string::npos; at = r.out.find("pict_type=", at + 1))
        types += r.out[at + 10];
    return types;
}

}  // namespace zunt_test
