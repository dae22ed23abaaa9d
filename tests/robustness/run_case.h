// Loads one damaged file as the window program would and decodes its first,
// middle and last frame, watching every pixel that reaches the host.
#pragma once

#include <string>
#include <vector>

#include "demux/demux.h"
#include "robustness/stream_layout.h"

namespace robustness {

struct RunOptions {
    long shrinkTo = -1;   // cut the file to this size after the analysis
    bool demux = false;   // also run the demultiplexer (system streams with audio)
    bool onlyFirst = false;  // decode frame 0 only (huge pictures)
    // Decode every listed frame, each in a run of its own, then all of them
    // in one run (instead of the first, middle and last frame).
    bool everyFrame = false;
};

struct Outcome {
    std::string message;     // the analysis' message
    int picCount = 0, gopCount = 0, width = 0, height = 0;
    bool fatal = false;      // DecoderError was reached (in-process: through the hook)
    std::string fatalText;
    std::vector<int> wanted;     // the first frame asked for in each run
    std::vector<int> lastWanted; // and its last (the same but for the run of every frame)
    std::vector<int> delivered;  // whole frames that arrived in each run
    std::vector<int> restart;    // the picture each run restarted at
    std::vector<int> decoded;    // pictures (fields count singly) each run decoded
    std::string frameFault;      // empty while every frame held width x height pixels
    DemuxResult demux;           // demultiplexer result, when it ran
    bool sourceUnchanged = true;
};

// In-process run; a fatal error unwinds through the decoder's exit hook.
Outcome RunCase(const std::string &path, const RunOptions &options);

// For EXPECT_EXIT: the real fatal path (message on stderr, exit status 1).
// Returns normally (and so fails the death test) when nothing was fatal.
void RunCaseToTheEnd(const std::string &path, const RunOptions &options);

}  // namespace robustness
