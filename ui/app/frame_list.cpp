/*
 * Draws a scrolling list of text lines and, for the frame list, decodes the frame whose line is
 * chosen. CLineList keeps the selection, the first visible line and the count; CFrameList supplies
 * the text, the range marks and what choosing a line does. Keys and outside callers go through
 * SelectLine, which scrolls the line into view, stores it and then calls OnLineChosen; a click
 * stores its line directly. OnLineChosen may change the selection back when the user cancels, so
 * callers must read m_nSelected afterwards. With a scroll bar attached, its position decides the
 * first line.
 */
#include "ui/app/frame_list.h"

#include <cstring>

#include "access/access.h"
#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"
#include "ui/app/frame_sink_host.h"
#include "ui/app/goto_dlg.h"
#include "ui/app/main_dlg.h"
#include "ui/app/progress_status.h"
#include "present/frame_label.h"
#include "ui/platform/gdi.h"

namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kSelected = RGB(200, 0, 0);
constexpr int kLineHeight = 12;
constexpr int kTextLeft = 20;
constexpr COLORREF kRangeMark = RGB(40, 110, 220);
// Used by both VisibleLines and OnPaint, which must agree on how many lines fit.
constexpr int kBottomMargin = 10;
constexpr int kClickOffset = 2;
// Lines per page for the scroll bar only; Page Up and Page Down move by VisibleLines.
constexpr int kPage = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CLineList, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CFrameList, CLineList)
END_MESSAGE_MAP()

CLineList::CLineList() : m_pData(nullptr), m_nSelected(-1), m_nFirst(0), m_pScrollBar(nullptr), m_nCount(0) {}

CLineList::~CLineList() = default;

// OnPaint hands over an uninitialised buffer of 80 characters and then takes its strlen, so an
// override must write a terminated text of at most 79.
void CLineList::GetLineText(char *, int) {}

void CLineList::OnLineChosen() {}

// Selects the first line without calling OnLineChosen, so setting the data decodes nothing by
// itself.
void CLineList::SetData(void *data)
{
    m_pData = data;
    SetFirstLine(0);
    m_nSelected = 0;
    // The bar follows the list back to the top.
    if (m_pScrollBar)
        m_pScrollBar->SetScrollPos(SB_CTL, 0, TRUE);
}

void CLineList::SetScrollBar(CWnd *bar)
{
    m_pScrollBar = bar;
    m_pScrollBar->SetScrollRange(SB_CTL, 0, 0, TRUE);
}

void CLineList::SetLineCount(int count)
{
    m_nCount = count;
    UpdateScrollRange();
    Invalidate(TRUE);
}

int CLineList::VisibleLines() const
{
    // Lines are drawn while their top is above the filled height less the
    // bottom margin: 11 at the template's 145 pixels.
    CRect rect;
    GetWindowRect(&rect);
    // The 4 is the same allowance for the border that OnPaint makes. At 145 pixels room is 131,
    // and (131 + 11) / 12 gives 11: rounded up, because a line whose top still fits is drawn. The
    // result is at least 1, so paging still moves in a tiny list.
    int room = rect.Height() - 4 - kBottomMargin;
    return room > 0 ? (room + kLineHeight - 1) / kLineHeight : 1;
}

void CLineList::UpdateScrollRange()
{
    if (!m_pScrollBar)
        return;
    // The last first line that still fills the list: 100 lines with 21 visible give 79.
    m_pScrollBar->SetScrollRange(SB_CTL, 0, m_nCount - VisibleLines(), TRUE);
    // A taller list may show the end with an earlier first line.
    if (m_nFirst != m_pScrollBar->GetScrollPos(SB_CTL))
        SetFirstLine(m_pScrollBar->GetScrollPos(SB_CTL));
}

void CLineList::SetFirstLine(int index)
{
    m_nFirst = index;
    Invalidate(TRUE);
}

void CLineList::OnScroll(UINT code, UINT pos, CScrollBar *bar)
{
    if (!bar)
        return;
    int current = bar->GetScrollPos();
    int next;
    switch (code) {
    case SB_LINEUP: next = current - 1; break;
    case SB_LINEDOWN: next = current + 1; break;
    case SB_PAGEUP: next = current - kPage; break;
    case SB_PAGEDOWN: next = current + kPage; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message holds 16 bits of the thumb's position; the bar
        // itself has all of them.
        SCROLLINFO info{};
        next = bar->GetScrollInfo(&info, SIF_TRACKPOS) ? info.nTrackPos : (int)pos;
        break;
    }
    default: return;
    }
    if (next < 0)
        return;
    bar->SetScrollPos(next, TRUE);
    // The bar's own position, not next, because the bar limits it: at 79 of 79 a page down asks
    // for 84 and the list stays put.
    SetFirstLine(bar->GetScrollPos());
}

void CLineList::OnLButtonDown(UINT, CPoint point)
{
    int line = m_nFirst + (point.y - kClickOffset) / kLineHeight;
    // Below the last line there is nothing to choose.
    if (line < 0 || line >= m_nCount)
        return;
    m_nSelected = line;
    OnLineChosen();
    Invalidate(TRUE);
}

void CLineList::OnMouseMove(UINT, CPoint) { Default(); }

void CLineList::ScrollIntoView(int line)
{
    int first = m_nFirst;
    if (line < first)
        first = line;
    else if (line >= first + VisibleLines())
        first = line - VisibleLines() + 1;
    if (first == m_nFirst)
        return;
    if (!m_pScrollBar) {
        SetFirstLine(first);
        return;
    }
    // The bar clamps the line to its range, as scrolling with it does.
    m_pScrollBar->SetScrollPos(SB_CTL, first, TRUE);
    SetFirstLine(m_pScrollBar->GetScrollPos(SB_CTL));
}

void CLineList::SelectLine(int line)
{
    if (m_nCount <= 0)
        return;
    // Limits the line to the list, so Up on the first line or a page past the end is allowed. A
    // line already selected is chosen again, which OnShowFields relies on to redraw the frame.
    line = line < 0 ? 0 : line >= m_nCount ? m_nCount - 1 : line;
    ScrollIntoView(line);
    m_nSelected = line;
    OnLineChosen();
    Invalidate(TRUE);
}

// Asks for all keys; otherwise the dialog would use the arrows to move the focus and OnKeyDown
// would not see them.
UINT CLineList::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

// The focus rectangle is drawn only while the list has the focus, so gaining or losing it needs a
// repaint.
void CLineList::OnSetFocus(CWnd *) { Invalidate(TRUE); }
void CLineList::OnKillFocus(CWnd *) { Invalidate(TRUE); }

void CLineList::OnKeyDown(UINT nChar, UINT, UINT)
{
    int page = VisibleLines();
    int at = m_nSelected < 0 ? 0 : m_nSelected;
    switch (nChar) {
    case VK_UP: SelectLine(at - 1); break;
    case VK_DOWN: SelectLine(at + 1); break;
    case VK_PRIOR: SelectLine(at - page); break;
    case VK_NEXT: SelectLine(at + page); break;
    case VK_HOME: SelectLine(0); break;
    case VK_END: SelectLine(m_nCount - 1); break;
    default: break;
    }
}

void CLineList::OnPaint()
{
    CPaintDC dc(this);
    CRect rect;
    GetWindowRect(&rect);
    int height = rect.Height() - 4;
    CBrush brush(kBackground);
    CRect fill(0, 0, rect.Width() - 4, height);
    dc.FillRect(&fill, &brush);

    CFont font;
    font.CreatePointFont(90, "Arial", &dc);
    CFont *oldFont = dc.SelectObject(&font);
    dc.SetTextColor(kText);
    char line[80];
    CBrush mark(kRangeMark);
    for (int i = m_nFirst, y = 0; i < m_nCount && y < height - kBottomMargin; i++, y += kLineHeight) {
        if (IsLineMarked(i)) {
            CRect bar(4, y, kTextLeft - 8, y + kLineHeight);
            dc.FillRect(&bar, &mark);
        }
        GetLineText(line, i);
        if (i == m_nSelected)
            dc.SetTextColor(kSelected);
        ::TextOutA(dc.m_hDC, kTextLeft, y, line, (int)strlen(line));
        if (i == m_nSelected) {
            dc.SetTextColor(kText);
            // The line the keys move, while the list has them.
            if (GetFocus() == this) {
                CRect mark(kTextLeft - 3, y, rect.Width() - 6, y + kLineHeight);
                dc.DrawFocusRect(&mark);
            }
        }
    }
    // The old font goes back first, as a font still selected in a device context must not be
    // deleted.
    dc.SelectObject(oldFont);
    font.DeleteObject();
    mark.DeleteObject();
    brush.DeleteObject();
}

bool CLineList::IsLineMarked(int) const { return false; }

bool CFrameList::IsLineMarked(int index) const { return g_pMainDlg && g_pMainDlg->InRange(index); }

void CFrameList::AskGotoFrame()
{
    auto *info = static_cast<MpegInfo *>(m_pData);
    if (!info || m_nCount <= 0)
        return;
    CGotoDlg dlg(info, GetParent());
    if (dlg.DoModal() == IDOK)
        SelectLine(dlg.m_nFrame);
}

void CFrameList::GetLineText(char *buffer, int index)
{
    auto *info = static_cast<MpegInfo *>(m_pData);
    if (!info) {
        strcpy(buffer, "No data available!");
        return;
    }
    FormatFrameLabel(buffer, info, index);
}

// Decodes the selected line's frame and sets the status line. m_nShownFrame is set to -1 first and
// counts as proof afterwards: only if it equals the selection has the frame arrived.
void CFrameList::OnLineChosen()
{
    auto *info = static_cast<MpegInfo *>(m_pData);
    if (!info)
        return;
    g_pMainDlg->m_frameSink.Receive(kHostShowFrame, CallbackArg(m_nSelected), nullptr);
    // A reference, so the tests after the decode see a value set while it ran.
    int &shown = g_pMainDlg->m_nShownFrame;
    int before = shown;
    shown = -1;
    BOOL cancelled;
    {
        CProgressStatus progress(g_pMainDlg, "Calculating frame ...");
        // A fatal decoder error ends this run only (its box has been
        // shown); the file stays loaded and its other frames can be asked for.
        int wanted = m_nSelected;
        DecoderGuarded([info, wanted] { DecodeMPEG(info, wanted, wanted); });
        cancelled = progress.Cancelled();
    }
    if (cancelled && shown != m_nSelected) {
        // Stopped by the user: the frame shown before stays, and so
        // does its line and its status.
        shown = before;
        // If frame 5 was shown and 40 is cancelled, both the shown frame and the selection return
        // to 5. With no earlier frame the selection stays, and the status becomes "Ready.".
        m_nSelected = before >= 0 ? before : m_nSelected;
        ScrollIntoView(m_nSelected);
        Invalidate(TRUE);
    }
    // Which frame is on screen, once there is one.
    char status[80];
    if (shown == m_nSelected)
        FormatFrameStatus(status, info, m_nSelected);
    // The buffer is filled only when the frame is shown, so this must repeat the same test before
    // using it.
    g_pMainDlg->SetFrameStatus(shown == m_nSelected ? status : "Ready.");
}
