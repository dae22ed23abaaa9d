/*
 * Ties a progress line to an object's lifetime: the constructor installs a hook with the object as
 * its cookie, the long step calls Report through it, and the destructor puts the former hook back,
 * so nested objects must end in reverse order.
 */
#include "cli/progress_line.h"

#include <cstdio>
#include <unistd.h>

ProgressLine::ProgressLine(const char *what)
    : m_what(what), m_start(std::chrono::steady_clock::now()), m_terminal(isatty(STDERR_FILENO) == 1)
{
    m_previous = SetProgressHook(ProgressHook{m_terminal ? Report : nullptr, this});
}

ProgressLine::~ProgressLine()
{
    SetProgressHook(m_previous);
    // Still -1 when Report never drew, as in a short step or without a terminal; then no escape
    // codes reach standard error.
    if (m_shown >= 0) {
        fputs("\r\033[K", stderr);
        fflush(stderr);
    }
}

int ProgressLine::Report(void *cookie, int64_t done, int64_t total)
{
    auto *self = static_cast<ProgressLine *>(cookie);
    if (total <= 0 || std::chrono::steady_clock::now() - self->m_start < std::chrono::seconds(1))
        return 0;
    int percent = ProgressPercent(done, total);
    if (percent != self->m_shown) {
        fprintf(stderr, "\r%s %d %%", self->m_what, percent);
        fflush(stderr);
        self->m_shown = percent;
    }
    return 0;
}
