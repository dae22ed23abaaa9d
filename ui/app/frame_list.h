// The frame list: CLineList, an owner-painted list of text lines in a
// static control scrolled by an external scroll bar, and CFrameList, which
// lists the pictures of the loaded record and has the chosen one decoded.
#pragma once

#include "ui/platform/controls.h"

struct MpegInfo;

class CLineList : public CStatic {
public:
    CLineList();
    ~CLineList() override;

    // Writes line index into buffer (80 characters with the zero).
    virtual void GetLineText(char *buffer, int index);
    // The selected line has been chosen: clicked, or selected by a key or
    // by SelectLine.
    virtual void OnLineChosen();
    // Whether line index gets the mark in the margin (a marked range).
    virtual bool IsLineMarked(int index) const;

    // What the lines show (null: nothing); the list and its bar go back
    // to the top, with the first line selected.
    void SetData(void *data);
    // The bar that scrolls the list.
    void SetScrollBar(CWnd *bar);
    void SetLineCount(int count);
    void SetFirstLine(int index);
    void OnScroll(UINT code, UINT pos, CScrollBar *bar);
    // point relative to the list's outer top-left corner.
    void OnLButtonDown(UINT nFlags, CPoint point);
    // Lines the control's height shows (11 at the template's size); the
    // bar's range follows it when the list is resized.
    int VisibleLines() const;
    void UpdateScrollRange();
    // Selects line (clamped to the lines there are), scrolls it into view
    // and reports it chosen, as a click on it does.
    void SelectLine(int line);

    void *m_pData;
    int m_nSelected;
    int m_nFirst;
    CWnd *m_pScrollBar;
    int m_nCount;

protected:
    void OnPaint();
    void OnMouseMove(UINT nFlags, CPoint point);
    // Up, Down, Page Up, Page Down, Home and End move the selection.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Every key: Enter and Esc do not end the dialog while the list has the focus.
    UINT OnGetDlgCode();
    // The focus mark comes and goes with the keyboard.
    void OnSetFocus(CWnd *pOldWnd);
    void OnKillFocus(CWnd *pNewWnd);
    void ScrollIntoView(int line);

    DECLARE_MESSAGE_MAP()
};

class CFrameList : public CLineList {
public:
    // The record whose pictures are listed (null: none).
    void SetRecord(MpegInfo *info) { SetData(info); }
    void GetLineText(char *buffer, int index) override;
    // The chosen frame is decoded and shown.
    void OnLineChosen() override;
    // The lines of the main dialog's marked range.
    bool IsLineMarked(int index) const override;
    // The "Go to frame" box (Ctrl+G); the frame asked for is chosen.
    void AskGotoFrame();

protected:
    DECLARE_MESSAGE_MAP()
};
