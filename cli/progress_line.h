// The progress of a verb's long step ("Loading video ... 37 %") as one line
// on standard error, rewritten in place: only when that is a terminal and
// only once the step has taken more than a second. The line is cleared when
// the step ends, so that the verb's own messages start on a clean line.
#pragma once

#include <chrono>

#include "base/progress.h"

class ProgressLine {
public:
    // Installs the progress hook for what follows; what names the step.
    explicit ProgressLine(const char *what);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

private:
    static int Report(void *cookie, int64_t done, int64_t total);
    const char *m_what;
    std::chrono::steady_clock::time_point m_start;
    bool m_terminal;
    int m_shown = -1;  // the percentage on the line, -1 before the first
    ProgressHook m_previous;
};
