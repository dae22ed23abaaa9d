/*
 * Links a Qt widget with the CWnd that handles its messages. Deliver and Send lead to the
 * WindowProc of the attached CWnd, or of a wrapper made on first need, and a message without a
 * handler comes back to DefaultProc. Window and CWnd point at each other, so both links must be
 * set and cleared together.
 */
#include "ui/platform/window_object.h"

#include <QPainter>
#include <QWidget>

#include "ui/platform/exception.h"

WindowObject::WindowObject(QWidget *widget, int id, DWORD style, DWORD exStyle)
    : m_widget(widget), m_id(id), m_style(style), m_exStyle(exStyle)
{
}

WindowObject::~WindowObject()
{
    Detach();
    // The wrapper is destroyed after this body, and ~CWnd calls Detach through m_hWnd. The null
    // keeps it away from a window that is half gone.
    if (m_wrapper)
        m_wrapper->m_hWnd = nullptr;
}

CWnd *WindowObject::Object()
{
    if (m_attached)
        return m_attached;
    if (!m_wrapper) {
        m_wrapper.reset(MakeWrapper());
        m_wrapper->m_hWnd = this;
    }
    return m_wrapper.get();
}

CWnd *WindowObject::MakeWrapper() { return new CWnd; }

void WindowObject::Attach(CWnd *wnd)
{
    Detach();
    m_attached = wnd;
    wnd->m_hWnd = this;
}

void WindowObject::Detach()
{
    if (m_attached && m_attached->m_hWnd == this)
        m_attached->m_hWnd = nullptr;
    m_attached = nullptr;
}

LRESULT WindowObject::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Object()->WindowProc(message, wParam, lParam);
}

LRESULT WindowObject::Deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return Send(message, wParam, lParam);
    } catch (CException *e) {
        e->ReportError();
        e->Delete();
        return 0;
    }
}

LRESULT WindowObject::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        m_paintDefault = true;
        return 0;
    case WM_SETTEXT:
        SetText(QString::fromLocal8Bit(reinterpret_cast<LPCTSTR>(lParam)));
        return TRUE;
    default:
        (void)wParam;
        return 0;
    }
}

QPoint WindowObject::ClientOrigin() const
{
    // A bordered child gives up one pixel on each side: a widget of 100 by 20 has a client area of
    // 98 by 18 starting at (1, 1).
    int b = (m_style & WS_BORDER) && (m_style & WS_CHILD) ? 1 : 0;
    return QPoint(b, b);
}

QSize WindowObject::ClientSize() const
{
    QPoint o = ClientOrigin();
    return QSize(std::max(0, m_widget->width() - 2 * o.x()), std::max(0, m_widget->height() - 2 * o.y()));
}

void WindowObject::SetText(const QString &text) { m_widget->setWindowTitle(text); }
QString WindowObject::Text() const { return m_widget->windowTitle(); }

void WindowObject::HandlePaint(const std::function<void()> &native)
{
    if (ClientOrigin().x() > 0) {
        // This painter must end with the block, because a WM_PAINT handler may open its own and Qt
        // allows only one at a time on a widget.
        QPainter p(m_widget);
        p.setPen(Qt::black);
        p.drawRect(0, 0, m_widget->width() - 1, m_widget->height() - 1);
    }
    m_inPaint = true;
    // Cleared right before sending, since DefaultProc sets it. native() thus runs when no handler
    // took WM_PAINT or when the handler called Default().
    m_paintDefault = false;
    Deliver(WM_PAINT, 0, 0);
    m_inPaint = false;
    if (m_paintDefault)
        native();
}

WindowObject *WindowOf(QWidget *widget) { return dynamic_cast<WindowObject *>(widget); }

QWidget *WidgetOf(HWND hWnd) { return hWnd ? hWnd->Widget() : nullptr; }
