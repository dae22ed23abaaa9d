// The frame list: CLineList, an owner-painted list of text lines in a
// static control scrolled by an external scroll bar, and CFrameList, which
// lists the pictures of the loaded record and has the chosen one decoded.
#pragma once

#include "ui/platform/controls.h"

class CLineList : public CStatic {
public:
    CLineList();
    ~CLineList() override;

    // index >= 0: writes line index into buffer (80 characters with the
    // zero). A negative index is a notification: -3, the selected line has
    // been chosen (buffer null).
    virtual void GetLineText(char *buffer, int index);

    // kind 0: object is the data source; kind 1: the scroll bar (a CWnd).
    void Connect(int kind, void *object);
    void SetLineCount(int count);
    void SetFirstLine(int index);
    void OnScroll(UINT code, UINT pos, CScrollBar *bar);
    // point relative to the list's outer top-left corner.
    void OnLButtonDown(UINT nFlags, CPoint point);

    void *m_pData;
    int m_nSelected;
    int m_nFirst;
    CWnd *m_pScrollBar;
    int m_nCount;

protected:
    void OnPaint();
    void OnMouseMove(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()
};

class CFrameList : public CLineList {
public:
    void GetLineText(char *buffer, int index) override;
};
