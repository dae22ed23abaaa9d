// Hidden temporary files removed when a signal ends the process: SIGINT,
// SIGTERM and SIGHUP unlink every registered name, then take their course
// (the handler found before, or the default action). A SIGKILL cannot be
// caught; outputs made without a name (O_TMPFILE) leave nothing then.
#pragma once

#include <csignal>

// Registers path (copied) for removal; false when every slot is taken.
// The handlers are installed at the first call, except for a signal the
// process ignores.
bool RegisterTempFile(const char *path);
// Forgets path again (it was renamed or removed).
void ForgetTempFile(const char *path);

// Holds SIGINT, SIGTERM and SIGHUP back while it lives: a signal during a
// commit would otherwise find the old files under hidden names.
class TempSignalsBlocked {
public:
    TempSignalsBlocked();
    ~TempSignalsBlocked();
    TempSignalsBlocked(const TempSignalsBlocked &) = delete;
    TempSignalsBlocked &operator=(const TempSignalsBlocked &) = delete;

private:
    sigset_t saved_;  // the thread's mask before
};
