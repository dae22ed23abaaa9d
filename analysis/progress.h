// Progress and cancel for the long operations on a loaded file: the scan,
// the split and the decode run tell the caller how far they are, and the
// caller may stop them. One callback with the caller's own cookie, the
// progress field of the core's hooks; with no callback nothing is reported
// and nothing stops.
#pragma once

#include <cstdint>

#include "decoder/hooks.h"

// Installs the hook for the operations that follow (Hooks().progress);
// returns the one before, for the caller to put back.
ProgressHook SetProgressHook(ProgressHook hook);

// For the operations: reports done of total when done has reached *next,
// then moves *next a step (1 MiB of bytes, or one frame when step is 1)
// on. True when the callback asked to stop.
bool ReportProgress(int64_t *next, int64_t step, int64_t done, int64_t total);

constexpr int64_t kProgressBytes = 1 << 20;

// done of total as a whole percentage, 0 to 100.
inline int ProgressPercent(int64_t done, int64_t total)
{
    int64_t percent = total > 0 ? done * 100 / total : 0;
    return percent < 0 ? 0 : percent > 100 ? 100 : (int)percent;
}
