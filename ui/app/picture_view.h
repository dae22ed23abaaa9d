// The frame picture's viewport: the part of the main dialog below the status
// line, in which the picture sits unscaled. A frame larger than the view
// gets scroll bars and can be dragged with the mouse.
#pragma once

#include "ui/platform/wnd.h"

class CPictureView : public CWnd {
public:
    // rect in the dialog's client coordinates.
    BOOL Create(CWnd *pParent, const RECT &rect, UINT nID);
    // Takes the picture control as its one child, at its top-left corner.
    void Hold(CWnd *pPicture);
    // After the view or the picture changed size: the bars' ranges and
    // pages, and the picture's place.
    void Layout();
    // The picture's offset: the top-left pixel of the frame shown.
    CPoint Position() const;
    void ScrollTo(int x, int y);
    // Wheel notches (up positive), `lines` arrow steps each or a page
    // (WHEEL_PAGESCROLL); sideways (Shift held) moves left for up.
    void WheelScroll(int notches, UINT lines, bool sideways = false);

protected:
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    void Scroll(int nBar, UINT code);
    CWnd *m_pPicture = nullptr;
    bool m_dragging = false;
    CPoint m_last;
};
