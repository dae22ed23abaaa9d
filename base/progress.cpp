#include "base/progress.h"

ProgressHook SetProgressHook(ProgressHook next)
{
    ProgressHook previous = Hooks().progress;
    Hooks().progress = next;
    return previous;
}

bool ReportProgress(int64_t *next, int64_t step, int64_t done, int64_t total)
{
    const ProgressHook &hook = Hooks().progress;
    if (!hook || done < *next)
        return false;
    *next = done + step;
    return hook(done, total) != 0;
}
