#include "ui/app/progress_status.h"

#include <cstdio>

#include "ui/app/main_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;
// Shorter operations show only their text.
constexpr auto kShowPercentAfter = std::chrono::milliseconds(500);
// How often the window is given its messages: often enough to paint
// smoothly and to notice Esc, rarely enough to cost nothing.
constexpr auto kPumpEvery = std::chrono::milliseconds(30);

}  // namespace

CProgressStatus::CProgressStatus(CMainDlg *dlg, const char *text)
    : m_pDlg(dlg), m_text(text), m_loop(dlg), m_start(Clock::now()), m_lastPump(m_start)
{
    m_pDlg->SetStatus(text);
    // What a closed file dialog covered is painted before the work starts.
    m_loop.Pump();
    m_previous = SetProgressHook(ProgressHook{Report, this});
}

CProgressStatus::~CProgressStatus() { SetProgressHook(m_previous); }

int CProgressStatus::Report(void *cookie, int64_t done, int64_t total)
{
    auto *self = static_cast<CProgressStatus *>(cookie);
    Clock::time_point now = Clock::now();
    if (now - self->m_lastPump < kPumpEvery)
        return self->Cancelled();
    self->m_lastPump = now;
    if (now - self->m_start >= kShowPercentAfter && total > 0) {
        int percent = ProgressPercent(done, total);
        if (percent != self->m_shown) {
            char text[80];
            snprintf(text, sizeof text, "%s %d %%", self->m_text, percent);
            self->m_pDlg->SetStatus(text);
            self->m_shown = percent;
        }
    }
    return self->m_loop.Pump();
}
