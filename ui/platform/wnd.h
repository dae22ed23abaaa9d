// CWnd: the C++ object attached to a window. Messages reach it through
// WindowProc, which looks them up in the message map and hands the rest to
// the window's default processing.
#pragma once

#include "ui/platform/message_map.h"
#include "ui/platform/object.h"

class CMenu;
class CDataExchange;

class CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd &) = delete;
    CWnd &operator=(const CWnd &) = delete;

    HWND m_hWnd = nullptr;

    // The object attached to hWnd, or a wrapper owned by the window.
    static CWnd *FromHandle(HWND hWnd);
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();

    virtual void DoDataExchange(CDataExchange *pDX);
    // A key press the window may take before the focused control sees it
    // (accelerators); TRUE when it did.
    virtual BOOL PreTranslateMessage(MSG *pMsg);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    CWnd *GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    // The text of control nID; its length.
    int GetDlgItemText(int nID, CString &rString) const;
    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString &rString) const;
    CWnd *GetParent() const;
    DWORD GetStyle() const;
    BOOL IsIconic() const;

    void GetWindowRect(RECT *lpRect) const;
    void GetClientRect(RECT *lpRect) const;
    void ClientToScreen(POINT *lpPoint) const;
    void ScreenToClient(POINT *lpPoint) const;
    void ScreenToClient(RECT *lpRect) const;
    CWnd *ChildWindowFromPoint(POINT point) const;

    // The keyboard focus: this window gets the keys from now on.
    CWnd *SetFocus();
    static CWnd *GetFocus();

    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();

    // WM_TIMER with nIDEvent every nElapse milliseconds until KillTimer;
    // setting an id again restarts it with the new period.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);

    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    CMenu *GetSystemMenu(BOOL bRevert) const;
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // A plain child window of pParentWnd at rect (its client coordinates);
    // WS_HSCROLL and WS_VSCROLL give it window scroll bars. The class name
    // is not looked at.
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                  CWnd *pParentWnd, UINT nID);
    // Position and size in the parent's client coordinates.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    CWnd *SetParent(CWnd *pWndNewParent);

    // Scroll bar controls (nBar SB_CTL); SetScrollInfo and GetScrollInfo
    // also a window's own bars (SB_HORZ, SB_VERT).
    int SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);

protected:
    static const MessageMap *GetThisMessageMap();
    virtual const MessageMap *GetMessageMap() const;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);

    // Handlers a message map may name; each does the default processing.
    void OnPaint();
    void OnContextMenu(CWnd *pWnd, CPoint point);
    void OnSysCommand(UINT nID, LPARAM lParam);
    HCURSOR OnQueryDragIcon();
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    BOOL OnHelpInfo(HELPINFO *pHelpInfo);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    UINT OnGetDlgCode();
    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage m_current{0, 0, 0};
};

int GetSystemMetrics(int nIndex);
// SPI_GETWHEELSCROLLLINES (pvParam: UINT, lines per wheel notch) and
// SPI_GETWORKAREA (pvParam: RECT, the screen less its panels).
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void *pvParam, UINT fWinIni);
// Below zero while the key is down; VK_SHIFT and VK_CONTROL, as they were
// when the key message being handled was sent.
short GetKeyState(int nVirtKey);
