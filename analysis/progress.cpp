/*
 * Holds one process-wide hook, called only when an operation's own threshold is reached.
 */
#include "analysis/progress.h"

namespace {

ProgressHook hook{nullptr, nullptr};

}  // namespace

ProgressHook SetProgressHook(ProgressHook next)
{
    ProgressHook previous = hook;
    hook = next;
    return previous;
}

bool ReportProgress(int64_t *next, int64_t step, int64_t done, int64_t total)
{
    // With step 100, a report at done 130 sets *next to 230, not 200.
    if (!hook.callback || done < *next)
        return false;
    *next = done + step;
    return hook.callback(hook.cookie, done, total) != 0;
}
