/*
 * Carries out CWnd's window calls on the Qt widget behind m_hWnd. SendMessage goes to the window
 * object and from there into WindowProc, which searches the message maps; a message without a
 * handler ends in the window's DefaultProc. m_current holds the message in hand so that Default()
 * can pass it on. A CWnd may exist without a window, so methods that reach for the widget check
 * m_hWnd first. Positions of children are in client coordinates and are shifted by the parent's
 * ClientOrigin to get Qt's.
 */
#include "ui/platform/wnd.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "ui/platform/child_window.h"
#include "ui/platform/dialog.h"
#include "ui/platform/keys.h"
#include "ui/platform/menu.h"
#include "ui/platform/message_box.h"
#include "ui/platform/window_object.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

CWnd::~CWnd()
{
    // The window can outlive its CWnd. Once detached, it sends its messages to a wrapper of its
    // own and not to a destroyed object.
    if (m_hWnd)
        m_hWnd->Detach();
}

// The result may be the window's own wrapper, which dies with the window: callers must neither
// delete it nor keep it longer.
CWnd *CWnd::FromHandle(HWND hWnd) { return hWnd ? hWnd->Object() : nullptr; }

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // A CWnd holds one window at a time. Taking a second would leave the first still pointing
    // here.
    if (!hWnd || m_hWnd)
        return FALSE;
    hWnd->Attach(this);
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    // Copied first, because Detach sets m_hWnd to null.
    HWND h = m_hWnd;
    if (h)
        h->Detach();
    return h;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? m_hWnd->Send(message, wParam, lParam) : 0;
}

const MessageMap *CWnd::GetThisMessageMap()
{
    // The root of every map chain: message 0 ends the table and the null base ends the walk in
    // OnWndMsg.
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap *CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the most derived class's map towards the root and runs the first matching entry,
// so a derived handler hides its base's. WM_COMMAND must also match the id in the low word of
// wParam and the code.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    // An accelerator's command (code 1, no control) is handled as a menu's.
    UINT code = HIWORD(wParam);
    // Example: wParam 0x00010064 with lParam 0 is id 100 with code 1, and finds the entry for id
    // 100 and code 0. A control's notification carries its handle in lParam and keeps its code.
    if (message == WM_COMMAND && code == 1 && lParam == 0)
        code = 0;
    for (const MessageMap *map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry *e = map->entries; e->message; e++) {
            if (e->message != message)
                continue;
            if (message == WM_COMMAND && (e->id != LOWORD(wParam) || e->code != code))
                continue;
            *pResult = e->handler(this, wParam, lParam);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may send this window further messages. Without the saved copy, Default() called
    // after a nested message would pass on the nested one's arguments.
    CurrentMessage saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_current = saved;
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? m_hWnd->DefaultProc(message, wParam, lParam) : 0;
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

void CWnd::DoDataExchange(CDataExchange *) {}

BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // One DoDataExchange serves both directions: the flag in dx says whether values go from the
    // controls to the members (TRUE) or the other way.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

CWnd *CWnd::GetDlgItem(int nID) const
{
    if (!m_hWnd)
        return nullptr;
    // Looks at direct children only, and the first with the id wins. Children that are no widgets,
    // such as the timers of SetTimer, become null in the cast and are skipped.
    for (QObject *child : m_hWnd->Widget()->children()) {
        WindowObject *w = WindowOf(qobject_cast<QWidget *>(child));
        if (w && w->Id() == nID)
            return w->Object();
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_hWnd ? m_hWnd->Id() : 0; }

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    if (CWnd *item = GetDlgItem(nID))
        item->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, CString &rString) const
{
    // Emptied first, so that a missing control gives an empty string and length 0 and not the
    // caller's old text.
    rString = CString();
    if (CWnd *item = GetDlgItem(nID))
        item->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetWindowText(LPCTSTR lpszString) { SendMessage(WM_SETTEXT, 0, (LPARAM)lpszString); }

// Reads the window's text directly, without sending WM_GETTEXT, whereas SetWindowText goes through
// WM_SETTEXT and can be handled by a message map.
void CWnd::GetWindowText(CString &rString) const
{
    rString = m_hWnd ? CString(m_hWnd->Text().toLocal8Bit().toStdString()) : CString();
}

CWnd *CWnd::GetParent() const
{
    // A top-level window may well have a Qt parent widget, but without WS_CHILD it is not reported
    // as a parent.
    if (!m_hWnd || !(m_hWnd->Style() & WS_CHILD))
        return nullptr;
    return FromHandle(WindowOf(m_hWnd->Widget()->parentWidget()));
}

DWORD CWnd::GetStyle() const { return m_hWnd ? m_hWnd->Style() : 0; }

BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->Widget()->isMinimized(); }

// Right and bottom lie one past the last pixel, so they are computed as left + width.
// QRect::right() would be one short: for left 10 and width 100 it gives 109, not 110.
void CWnd::GetWindowRect(RECT *r) const
{
    *r = RECT{0, 0, 0, 0};
    if (!m_hWnd)
        return;
    QWidget *w = m_hWnd->Widget();
    if (w->isWindow()) {
        // A top-level window's outer edge, its frame included.
        QRect f = w->frameGeometry();
        *r = RECT{f.left(), f.top(), f.left() + f.width(), f.top() + f.height()};
        return;
    }
    QPoint tl = w->mapToGlobal(QPoint(0, 0));
    *r = RECT{tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
}

void CWnd::GetClientRect(RECT *r) const
{
    QSize s = m_hWnd ? m_hWnd->ClientSize() : QSize();
    *r = RECT{0, 0, s.width(), s.height()};
}

void CWnd::ClientToScreen(POINT *p) const
{
    if (!m_hWnd)
        return;
    // The client origin is added before mapping, and ScreenToClient takes it off after mapping
    // back; the two must stay mirror images. In a bordered child, client (0, 0) is widget (1, 1).
    QPoint g = m_hWnd->Widget()->mapToGlobal(m_hWnd->ClientOrigin() + QPoint(p->x, p->y));
    *p = POINT{g.x(), g.y()};
}

void CWnd::ScreenToClient(POINT *p) const
{
    if (!m_hWnd)
        return;
    QPoint c = m_hWnd->Widget()->mapFromGlobal(QPoint(p->x, p->y)) - m_hWnd->ClientOrigin();
    *p = POINT{c.x(), c.y()};
}

void CWnd::ScreenToClient(RECT *r) const
{
    POINT tl{r->left, r->top}, br{r->right, r->bottom};
    ScreenToClient(&tl);
    ScreenToClient(&br);
    *r = RECT{tl.x, tl.y, br.x, br.y};
}

// Gives null for a point outside the widget, and this window itself when no child is there. Hidden
// and disabled children are found too, as only their geometry is tested.
CWnd *CWnd::ChildWindowFromPoint(POINT point) const
{
    if (!m_hWnd)
        return nullptr;
    QWidget *w = m_hWnd->Widget();
    QPoint p = m_hWnd->ClientOrigin() + QPoint(point.x, point.y);
    if (!w->rect().contains(p))
        return nullptr;
    // The first child in creation order wins, as the platform searches.
    for (QObject *child : w->children()) {
        QWidget *cw = qobject_cast<QWidget *>(child);
        WindowObject *c = WindowOf(cw);
        if (c && cw->geometry().contains(p))
            return c->Object();
    }
    return const_cast<CWnd *>(this);
}

CWnd *CWnd::SetFocus()
{
    // Asked before setFocus changes the answer. It is null when the focus is nowhere or on a
    // widget that is no WindowObject.
    CWnd *previous = GetFocus();
    if (m_hWnd)
        m_hWnd->Widget()->setFocus(Qt::OtherFocusReason);
    return previous;
}

CWnd *CWnd::GetFocus()
{
    WindowObject *w = WindowOf(QApplication::focusWidget());
    return w ? w->Object() : nullptr;
}

void CWnd::Invalidate(BOOL bErase)
{
    (void)bErase;  // Qt always repaints the background first
    if (m_hWnd)
        m_hWnd->Widget()->update();
}

void CWnd::UpdateWindow()
{
    if (!m_hWnd)
        return;
    // Paints what is invalid, children included, before returning.
    m_hWnd->Widget()->repaint();
}

namespace {

// The object name is all that ties a timer id to its QTimer: id 7 is the widget's direct child
// named "WM_TIMER 7". SetTimer and KillTimer must both build the name here to find it.
QString TimerName(UINT_PTR id)
{
    return QStringLiteral("WM_TIMER %1").arg((qulonglong)id);
}

}  // namespace

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    QWidget *widget = m_hWnd ? m_hWnd->Widget() : nullptr;
    if (!widget)
        return 0;
    // Setting an id that is already running restarts its timer with the new interval and adds no
    // second one.
    auto *timer = widget->findChild<QTimer *>(TimerName(nIDEvent), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(widget);
        timer->setObjectName(TimerName(nIDEvent));
        timer->setTimerType(Qt::PreciseTimer);
        // Captures the widget and not this CWnd, so a tick reaches whichever CWnd handles the
        // window by then. As the context object, the widget also ends the connection when it is
        // destroyed. Deliver keeps a handler's CException out of Qt's event loop.
        QObject::connect(timer, &QTimer::timeout, widget, [widget, nIDEvent] {
            if (WindowObject *w = WindowOf(widget))
                w->Deliver(WM_TIMER, nIDEvent, 0);
        });
    }
    timer->start((int)nElapse);
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    QWidget *widget = m_hWnd ? m_hWnd->Widget() : nullptr;
    auto *timer = widget ? widget->findChild<QTimer *>(TimerName(nIDEvent), Qt::FindDirectChildrenOnly) : nullptr;
    if (!timer)
        return FALSE;
    timer->stop();
    timer->setObjectName(QString());  // a SetTimer before it goes makes a new one
    // Deletion waits for the event loop, because a WM_TIMER handler may kill its own timer while
    // that timer is still emitting timeout.
    timer->deleteLater();
    return TRUE;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return (HICON)SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, (LPARAM)hIcon);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    return ShowMessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : "Error", nType);
}

BOOL CWnd::CreateEx(DWORD, LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                    UINT nID)
{
    QWidget *parent = WidgetOf(pParentWnd ? pParentWnd->m_hWnd : nullptr);
    // Only child windows are made here: it fails before creating anything if this CWnd already has
    // a window, the parent has none, or WS_CHILD is missing.
    if (m_hWnd || !parent || !(dwStyle & WS_CHILD))
        return FALSE;
    auto *w = new ChildWindowWidget(parent, (int)nID, dwStyle);
    // Must come before SetWindowText, which sends through m_hWnd and would drop the title while it
    // is null.
    w->Attach(this);
    if (lpszWindowName)
        SetWindowText(lpszWindowName);
    // rect is in the parent's client coordinates: under a bordered parent, left 10 becomes widget
    // x 11.
    QPoint origin = WindowOf(parent)->ClientOrigin();
    w->setGeometry(origin.x() + rect.left, origin.y() + rect.top, rect.right - rect.left, rect.bottom - rect.top);
    w->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (!m_hWnd)
        return;
    QWidget *w = m_hWnd->Widget();
    WindowObject *parent = WindowOf(w->parentWidget());
    QPoint origin = parent && (m_hWnd->Style() & WS_CHILD) ? parent->ClientOrigin() : QPoint();
    if (w->isWindow()) {
        // A top-level window: its outer rectangle, in screen coordinates.
        QRect frame = w->frameGeometry(), inner = w->geometry();
        // The caller gives outer sizes but resize() takes the inner one, so the frame's share is
        // taken off: 400 with a frame adding 6 gives 394. move() needs no such step, as it places
        // the frame.
        w->resize(std::max(0, nWidth - (frame.width() - inner.width())),
                  std::max(0, nHeight - (frame.height() - inner.height())));
        w->move(x, y);
        // Placed by its owner: a dialog placed while it starts is not centred.
        w->setProperty("zuntPlaced", true);
    } else {
        w->setGeometry(origin.x() + x, origin.y() + y, std::max(0, nWidth), std::max(0, nHeight));
    }
    if (bRepaint)
        w->update();
}

CWnd *CWnd::SetParent(CWnd *pWndNewParent)
{
    if (!m_hWnd || !pWndNewParent || !pWndNewParent->m_hWnd)
        return nullptr;
    // Read before setParent, after which GetParent would give the new one.
    CWnd *previous = GetParent();
    QWidget *w = m_hWnd->Widget();
    // setParent hides the widget, so its state is noted here and restored afterwards. A child
    // under a hidden parent is not visible though not hidden itself, hence the second test.
    bool visible = w->isVisible() || !w->isHidden();
    w->setParent(pWndNewParent->m_hWnd->Widget());
    w->setVisible(visible);
    return previous;
}

int CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    if (!lpScrollInfo || !m_hWnd)
        return 0;
    (void)bRedraw;
    if (nBar == SB_CTL) {
        // For a control, the range goes before the position so that the position is set against
        // the new limits. The result is the position the control reports afterwards.
        SCROLLINFO info = *lpScrollInfo;
        if (info.fMask & SIF_RANGE)
            SetScrollRange(SB_CTL, info.nMin, info.nMax, FALSE);
        if (info.fMask & SIF_POS)
            SetScrollPos(SB_CTL, info.nPos, FALSE);
        return GetScrollPos(SB_CTL);
    }
    // Only a ChildWindowWidget has bars of its own here; other windows give 0.
    auto *w = dynamic_cast<ChildWindowWidget *>(m_hWnd);
    return w ? w->SetScrollInfo(nBar, *lpScrollInfo) : 0;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    if (!lpScrollInfo || !m_hWnd)
        return FALSE;
    // The size and mask are filled in here, so the caller need not prepare the structure. A scroll
    // bar control gets its address in lParam to write the answer into.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    if (nBar == SB_CTL)
        return (BOOL)const_cast<CWnd *>(this)->SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)lpScrollInfo);
    auto *w = dynamic_cast<const ChildWindowWidget *>(m_hWnd);
    return w && w->GetScrollInfo(nBar, lpScrollInfo);
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    // Serves controls only. A window's own bars are moved with SetScrollInfo, and asking for them
    // here returns 0.
    return nBar == SB_CTL ? (int)SendMessage(SBM_SETPOS, (WPARAM)nPos, bRedraw) : 0;
}

int CWnd::GetScrollPos(int nBar) const
{
    return nBar == SB_CTL ? (int)const_cast<CWnd *>(this)->SendMessage(SBM_GETPOS) : 0;
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    if (nBar == SB_CTL)
        SendMessage(bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, (WPARAM)nMinPos, (LPARAM)nMaxPos);
}

// These base handlers hand the message on to the window, so a derived handler that calls its base
// keeps the built-in behaviour. For OnPaint that is what makes the widget draw itself.
void CWnd::OnPaint() { Default(); }
void CWnd::OnContextMenu(CWnd *, CPoint) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return (HCURSOR)Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar *) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO *) { return (BOOL)Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar *) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    default:
        return 0;
    }
}

BOOL SystemParametersInfo(UINT uiAction, UINT, void *pvParam, UINT)
{
    // Both actions below write through this pointer, and the action decides its type: a UINT for
    // the wheel lines, a RECT for the work area.
    if (!pvParam)
        return FALSE;
    switch (uiAction) {
    case SPI_GETWHEELSCROLLLINES:
        *static_cast<UINT *>(pvParam) = (UINT)QApplication::wheelScrollLines();
        return TRUE;
    case SPI_GETWORKAREA: {
        QScreen *screen = QGuiApplication::primaryScreen();
        QRect a = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        *static_cast<RECT *>(pvParam) = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
        return TRUE;
    }
    default:
        return FALSE;
    }
}

short GetKeyState(int nVirtKey)
{
    Qt::KeyboardModifiers mods = KeyMessageModifiers();
    bool down = (nVirtKey == (int)VK_SHIFT && (mods & Qt::ShiftModifier)) ||
                (nVirtKey == (int)VK_CONTROL && (mods & Qt::ControlModifier));
    // Only Shift and Control are known; other keys read as up. 0x8000 is the sign bit of a short,
    // so callers can test for a negative value.
    return down ? (short)0x8000 : 0;
}

CMenu *CWnd::GetSystemMenu(BOOL bRevert) const
{
    (void)bRevert;
    return m_hWnd ? m_hWnd->SystemMenu() : nullptr;
}
