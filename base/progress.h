// Progress and cancel for the long operations on a loaded file: the scan,
// the split and the decode run tell the caller how far they are, and the
// caller may stop them. One callback with the caller's own cookie, the
// progress field of the core's hooks; with no callback nothing is reported
// and nothing stops.
#pragma once

#include <cstdint>

#include "base/hooks.h"

// Installs the hook for the operations that follow (Hooks().progress);
// returns the one before, for the caller to put back.
ProgressHook SetProgressHook(ProgressHook hook);

// For the operations: reports done of total when done has reached *next,
// then moves *next a step (1 MiB of bytes, or one frame when step is 1)
// on. True when the callback asked to stop.
bool ReportProgress(int64_t *next, int64_t step, int64_t done, int64_t total);

constexpr int64_t kProgressBytes = 1 << 20;

// One long operation's progress: the hook is asked at the start and once
// done has gone a step past the last report; a stop the callback asked for
// stays. The scan and the splits each keep one for their run.
class ProgressMeter {
public:
    explicit ProgressMeter(int64_t total, int64_t step = kProgressBytes) : total_(total), step_(step) {}
    // True when the operation is to stop.
    bool Report(int64_t done)
    {
        if (!stopped_ && done >= next_)
            stopped_ = ReportProgress(&next_, step_, done, total_);
        return stopped_;
    }
    // The end of the whole operation, reported whatever came before.
    bool Finish()
    {
        next_ = total_;
        return Report(total_);
    }
    bool Stopped() const { return stopped_; }
    int64_t Total() const { return total_; }

private:
    int64_t total_, step_, next_ = 0;
    bool stopped_ = false;
};

// done of total as a whole percentage, 0 to 100.
inline int ProgressPercent(int64_t done, int64_t total)
{
    int64_t percent = total > 0 ? done * 100 / total : 0;
    return percent < 0 ? 0 : percent > 100 ? 100 : (int)percent;
}
