// ffprobe's picture types of a file's first video stream, the reference for
// the type letters of the list.
#pragma once

#include <string>

#include "common/run_command.h"

namespace zunt_test {

// ffprobe's pict_type of every frame FFmpeg outputs, in output order; on a
// failure *error says why.
inline std::string FFprobeTypes(const std::string &file, std::string *error)
{
    CommandResult r = RunCommand("ffprobe -v error -threads 1 -select_streams v:0 -show_entries frame=pict_type "
                                 "-of compact=p=0 " +
                                 Quote(file));
    if (r.status != 0)
        *error = "ffprobe failed on " + file + ": " + r.err;
    std::string types;
    for (size_t at = r.out.find("pict_type="); at != std::string::npos; at = r.out.find("pict_type=", at + 1))
        types += r.out[at + 10];
    return types;
}

}  // namespace zunt_test
