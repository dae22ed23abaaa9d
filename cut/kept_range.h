// Which frames a cut keeps: from the last I-frame at or before the first
// frame asked for to the first I- or P-frame at or after the last one, both
// in display order. A frame before an I-frame needs the GOP before it; a
// B-frame at the end needs the reference after it, which is then shown too.
#pragma once

#include <string>
#include <vector>

#include "analysis/mpeg_info.h"

struct KeptRange {
    int firstFrame = 0, lastFrame = -1;      // the frames saved, display order
    int firstPicture = 0, lastPicture = -1;  // the index entries they span, coding order
    // Entries between the two that are not kept: the B-pictures coded right
    // after the first I-picture, which are shown before it.
    std::vector<int> dropped;
    int Frames() const { return lastFrame - firstFrame + 1; }
};

// Empty on success; otherwise the message for the user ("first frame 9 is
// after last frame 3", "frame 120 is past the last frame (99)", "no
// I-frame at or before frame 4").
std::string FindKeptRange(const PicEntry *index, int count, int first, int last, KeptRange *range);

// "kept frames 1230-2347 (1118 frames)"
std::string KeptRangeText(const KeptRange &range);

// The status line's text for marks first..last: "Range 1234-2345, saves
// 1230-2347 (1118 frames)", or "Range 1230-2347 (1118 frames)" when the
// range kept is the one marked.
std::string RangeStatusText(int first, int last, const KeptRange &range);
