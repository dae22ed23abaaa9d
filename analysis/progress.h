// Progress and cancel for the long operations on a loaded file: the scan,
// the split and the decode run tell the caller how far they are, and the
// caller may stop them. One callback with the caller's own cookie; with no
// callback installed nothing is reported and nothing stops.
#pragma once

#include <cstdint>

// done of total units: file bytes for the scan and the split, frames for
// a decode run. Returns non-zero to stop the operation.
typedef int (*ProgressCallback)(void *cookie, int64_t done, int64_t total);

struct ProgressHook {
    ProgressCallback callback;  // null: no reports
    void *cookie;               // handed back to callback unchanged
};

// Installs the hook for the operations that follow; returns the one before.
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
