// The main dialog's stepping and playing keys, whichever control has the
// focus: Left and Right a frame, Ctrl+Left and Ctrl+Right the I-frame
// before and after the selected one, Space plays from the shown frame at
// the stream's frame rate and stops again; Esc stops too.

#include "ui/app/frame_sink_host.h"
#include "ui/app/main_dlg.h"
#include "present/display_order.h"

namespace {

constexpr UINT_PTR kPlayTimer = 1;

// The next frame from `from` in direction step (1 or -1) that shows an
// I-picture, or -1.
int IFrameAfter(const MpegInfo *info, int from, int step)
{
    for (int f = from + step; f >= 0 && f < info->picCount; f += step)
        if (DisplayedType(info->picIndex, info->picCount, f) == 'I')
            return f;
    return -1;
}

}  // namespace

int CMainDlg::SelectedFrame() const
{
    return m_list.m_nSelected < 0 ? 0 : m_list.m_nSelected;
}

void CMainDlg::StepTo(int frame)
{
    StopPlay();
    if (!m_pInfo || frame < 0 || frame >= m_list.m_nCount)
        return;
    m_list.SelectLine(frame);
}

void CMainDlg::OnNextFrame() { StepTo(SelectedFrame() + 1); }
void CMainDlg::OnPrevFrame() { StepTo(SelectedFrame() - 1); }

void CMainDlg::OnNextIFrame()
{
    if (m_pInfo)
        StepTo(IFrameAfter(m_pInfo, SelectedFrame(), 1));
}

void CMainDlg::OnPrevIFrame()
{
    if (m_pInfo)
        StepTo(IFrameAfter(m_pInfo, SelectedFrame(), -1));
}

void CMainDlg::OnPlay()
{
    if (m_player.Playing()) {
        StopPlay();
        return;
    }
    // Nothing to play after the last frame.
    if (!m_pInfo || m_list.m_nCount <= 0 || SelectedFrame() >= m_list.m_nCount - 1)
        return;
    m_player.Start(SelectedFrame(), m_pInfo->frameRate);
    SetTimer(kPlayTimer, m_player.TickMilliseconds());
}

void CMainDlg::StopPlay()
{
    if (!m_player.Playing())
        return;
    m_player.Stop();
    KillTimer(kPlayTimer);
}

void CMainDlg::OnTimer(UINT_PTR nIDEvent)
{
    // A frame that takes long shows its progress, whose message pump lets
    // the timer in again: that look waits for the frame under way.
    static bool inTick = false;
    if (nIDEvent != kPlayTimer || !m_player.Playing() || inTick)
        return;
    struct Tick {
        Tick() { inTick = true; }
        ~Tick() { inTick = false; }
    } tick;
    // No file any more, or a line chosen meanwhile (a click): play stops.
    if (!m_pInfo || m_list.m_nCount <= 0 || SelectedFrame() != m_player.LastShown()) {
        StopPlay();
        return;
    }
    int last = m_list.m_nCount - 1;
    int due = m_player.Due();
    if (due > last)
        due = last;
    if (due <= SelectedFrame())
        return;
    m_list.SelectLine(due);
    // A frame that did not come (stopped with Esc, or beyond what the file
    // holds) ends the play, and so does the last frame.
    if (m_nShownFrame != due || due == last) {
        StopPlay();
        return;
    }
    m_player.Shown(due);
}
