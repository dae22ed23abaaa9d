// The controls of dialog templates: static controls (text, white
// rectangle, icon, bitmap), push buttons, group boxes and scroll bars.
#pragma once

#include "ui/platform/wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // STM_SETIMAGE: returns the bitmap shown before, which the caller owns.
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
};

// A one-line text field.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    // The position is clamped to the range.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos() const;
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int *lpMinPos, int *lpMaxPos) const;
    // The members nMask names, the thumb's position while it is dragged
    // (SIF_TRACKPOS) among them.
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
};
