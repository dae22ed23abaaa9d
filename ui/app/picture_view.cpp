/*
 * Shows a picture through a window that may be smaller, by moving the picture child to negative
 * offsets. The scroll bars hold the only copy of the position: Layout sets their ranges, ScrollTo
 * writes a position and moves the picture to the one it reads back. Bar clicks, wheel and dragging
 * all end in ScrollTo. Until Hold has supplied a picture, Layout and ScrollTo return at once.
 */
#include "ui/app/picture_view.h"

#include <algorithm>

#include "ui/platform/controls.h"

namespace {

constexpr int kLineStep = 16;  // pixels per arrow click

}  // namespace

BEGIN_MESSAGE_MAP(CPictureView, CWnd)
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CPictureView::Create(CWnd *pParent, const RECT &rect, UINT nID)
{
    return CreateEx(0, "ZuntPictureView", nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, rect, pParent,
                    nID);
}

void CPictureView::Hold(CWnd *pPicture)
{
    m_pPicture = pPicture;
    if (!pPicture)
        return;
    // Only width and height of this screen rectangle are used, so the picture keeps its size while
    // its corner moves to the view's origin.
    CRect r;
    pPicture->GetWindowRect(&r);
    pPicture->SetParent(this);
    pPicture->MoveWindow(0, 0, r.Width(), r.Height());
    Layout();
}

void CPictureView::Layout()
{
    if (!m_hWnd || !m_pPicture)
        return;
    CRect outer, picture;
    // The outer rectangle is measured because, unlike the client area, it does not depend on which
    // bars are showing now.
    GetWindowRect(&outer);
    m_pPicture->GetWindowRect(&picture);
    int w = picture.Width(), h = picture.Height();
    // A bar takes room from the other direction; one may bring the other.
    int barW = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
    bool horz = w > outer.Width(), vert = h > outer.Height();
    // With 16-pixel bars, a 400x300 view and a 410x290 picture, the width needs a horizontal bar;
    // that leaves 284 rows for 290, so the vertical bar comes too and the client is 384x284.
    vert = vert || (horz && h > outer.Height() - barH);
    horz = horz || (vert && w > outer.Width() - barW);
    int clientW = std::max(0, outer.Width() - (vert ? barW : 0));
    int clientH = std::max(0, outer.Height() - (horz ? barH : 0));
    // The range is inclusive, hence w - 1. By the Win32 rule the last position is nMax - nPage +
    // 1: for 410 columns and a page of 384 that is 26, which puts the last column at the view's
    // right edge.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, w - 1, (UINT)clientW, 0, 0};
    SetScrollInfo(SB_HORZ, &info);
    info = SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, h - 1, (UINT)clientH, 0, 0};
    SetScrollInfo(SB_VERT, &info);
    // Read only after both ranges are set, since a smaller range can pull the position back.
    CPoint at = Position();
    m_pPicture->MoveWindow(-at.x, -at.y, w, h);
}

CPoint CPictureView::Position() const
{
    SCROLLINFO h{}, v{};
    GetScrollInfo(SB_HORZ, &h, SIF_POS);
    GetScrollInfo(SB_VERT, &v, SIF_POS);
    return CPoint(h.nPos, v.nPos);
}

void CPictureView::ScrollTo(int x, int y)
{
    if (!m_pPicture)
        return;
    // The bars clamp the position to their ranges.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, x, 0};
    SetScrollInfo(SB_HORZ, &info);
    info.nPos = y;
    SetScrollInfo(SB_VERT, &info);
    CRect picture;
    m_pPicture->GetWindowRect(&picture);
    CPoint at = Position();
    m_pPicture->MoveWindow(-at.x, -at.y, picture.Width(), picture.Height());
}

void CPictureView::Scroll(int nBar, UINT code)
{
    SCROLLINFO info{};
    GetScrollInfo(nBar, &info, SIF_ALL);
    int page = std::max(1, (int)info.nPage);
    int pos = info.nPos;
    switch (code) {
    case SB_LINEUP: pos -= kLineStep; break;
    case SB_LINEDOWN: pos += kLineStep; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = info.nMin; break;
    // nMax is the last pixel, not the last position; ScrollTo's clamping brings it back to the
    // end.
    case SB_BOTTOM: pos = info.nMax; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    default: return;
    }
    CPoint at = Position();
    if (nBar == SB_HORZ)
        ScrollTo(pos, at.y);
    else
        ScrollTo(at.x, pos);
}

void CPictureView::WheelScroll(int notches, UINT lines, bool sideways)
{
    SCROLLINFO info{};
    GetScrollInfo(sideways ? SB_HORZ : SB_VERT, &info, SIF_PAGE | SIF_POS);
    // At 3 lines a notch is 48 pixels, so one notch up takes position 100 to 52.
    int step = lines == WHEEL_PAGESCROLL ? std::max(1, (int)info.nPage) : (int)lines * kLineStep;
    CPoint at = Position();
    if (sideways)
        ScrollTo(at.x - notches * step, at.y);
    else
        ScrollTo(at.x, at.y - notches * step);
}

void CPictureView::OnHScroll(UINT nSBCode, UINT, CScrollBar *) { Scroll(SB_HORZ, nSBCode); }
void CPictureView::OnVScroll(UINT nSBCode, UINT, CScrollBar *) { Scroll(SB_VERT, nSBCode); }

void CPictureView::OnLButtonDown(UINT, CPoint point)
{
    m_dragging = true;
    m_last = point;
    // The dialog hears of the click (it gives the keyboard to the list).
    if (CWnd *parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), STN_CLICKED), (LPARAM)m_hWnd);
}

// Dragging moves the picture with the mouse.
void CPictureView::OnMouseMove(UINT nFlags, CPoint point)
{
    // A release that never reached the view leaves m_dragging set; the first move without the
    // button ends the drag here.
    if (!m_dragging || !(nFlags & MK_LBUTTON)) {
        m_dragging = false;
        return;
    }
    CPoint at = Position();
    ScrollTo(at.x - (point.x - m_last.x), at.y - (point.y - m_last.y));
    // Updated even when the bars clamped the move, so turning back at an edge moves the picture at
    // once.
    m_last = point;
}

void CPictureView::OnLButtonUp(UINT, CPoint) { m_dragging = false; }

void CPictureView::OnSize(UINT, int, int) { Layout(); }
