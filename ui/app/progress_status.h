// The status line while a load, a frame calculation or a split runs: the
// operation's text at once, with its percentage ("Loading video ... 37 %")
// once it has run for half a second. Meanwhile the window keeps painting
// and Esc asks the operation to stop, through the core's progress hook.
#pragma once

#include <chrono>

#include "base/progress.h"
#include "ui/platform/busy_loop.h"

class CMainDlg;

class CProgressStatus {
public:
    CProgressStatus(CMainDlg *dlg, const char *text);
    ~CProgressStatus();
    CProgressStatus(const CProgressStatus &) = delete;
    CProgressStatus &operator=(const CProgressStatus &) = delete;

    // TRUE once the user asked to stop.
    BOOL Cancelled() const { return m_loop.Cancelled(); }

private:
    static int Report(void *cookie, int64_t done, int64_t total);

    CMainDlg *m_pDlg;
    const char *m_text;
    CBusyLoop m_loop;
    std::chrono::steady_clock::time_point m_start, m_lastPump;
    int m_shown = -1;  // the percentage on the status line, -1 for none
    ProgressHook m_previous;
};
