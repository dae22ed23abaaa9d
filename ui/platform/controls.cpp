/*
 * Gives the dialog controls typed wrappers that hold no state of their own. Their methods turn
 * into messages to the control's window or into CWnd calls with SB_CTL, and the answer comes from
 * the widget behind it.
 */
#include "ui/platform/controls.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap)
{
    return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
}

HBITMAP CStatic::GetBitmap() const
{
    return (HBITMAP)const_cast<CStatic *>(this)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP);
}

int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) { return CWnd::SetScrollPos(SB_CTL, nPos, bRedraw); }

int CScrollBar::GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw)
{
    CWnd::SetScrollRange(SB_CTL, nMinPos, nMaxPos, bRedraw);
}

void CScrollBar::GetScrollRange(int *lpMinPos, int *lpMaxPos) const
{
    LRESULT r = const_cast<CScrollBar *>(this)->SendMessage(SBM_GETRANGE);
    // Both ends travel in 16 bits each, and the cast brings the sign back: a minimum of -5 arrives
    // as 65531 and becomes -5 again.
    if (lpMinPos)
        *lpMinPos = (int16_t)LOWORD(r);
    if (lpMaxPos)
        *lpMaxPos = (int16_t)HIWORD(r);
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    if (!lpScrollInfo)
        return FALSE;
    // Size and mask are filled in here, so the caller need not prepare the structure.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return (BOOL)const_cast<CScrollBar *>(this)->SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)lpScrollInfo);
}
