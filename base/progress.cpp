#include "base/progress.h"

ProgressHook SetProgressHook(ProgressHook next)
{
    ProgressHook previous = Hooks().progress;
    Hooks().progress = next;
    return previous;
}

bool ReportProgress(int64_t *next, int64_t step, int64_t done, int64_t total)
{
    if (done < *next)
        return false;
    // Also without a hook: the caller's inline test then passes over the
    // next step's calls.
    *next = done + step;
    const ProgressHook &hook = Hooks().progress;
    return hook && hook(done, total) != 0;
}
