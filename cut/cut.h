// Saving a range of frames of the loaded file as a new file of the same
// kind, nothing decoded or encoded again: the pictures of the kept range
// (see kept_range.h) byte for byte, the sequence header in force before
// them, a closed first GOP and a sequence end code after them. A system or
// program stream keeps its packs whole, the video bytes of other pictures
// in them made stuffing or padding packets.
#pragma once

#include <string>

#include "cut/cut_plan.h"
#include "cut/kept_range.h"

// Works out the range and what the cut writes for the loaded file. Empty
// on success, else the message (naming the frame where one is at fault).
std::string PlanCut(int first, int last, KeptRange *range, CutPlan *plan);

// PlanCut, then the plan written to target through the safe output: all
// or nothing, never the source. Empty on success, else the message.
std::string CutMPEG(int first, int last, const char *target, KeptRange *range);

// The name the window suggests: NAME_01230-02347.EXT beside the source,
// the source's own extension kept.
std::string CutName(const char *source, const KeptRange &range);
