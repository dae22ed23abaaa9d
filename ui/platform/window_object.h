// The window behind a handle: a Qt widget that turns its events into
// messages for the attached CWnd and does the default processing of the
// control or dialog it stands for.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "ui/platform/wnd.h"

class QWidget;

class WindowObject {
public:
    WindowObject(QWidget *widget, int id, DWORD style, DWORD exStyle);
    virtual ~WindowObject();
    WindowObject(const WindowObject &) = delete;
    WindowObject &operator=(const WindowObject &) = delete;

    QWidget *Widget() const { return m_widget; }
    int Id() const { return m_id; }
    DWORD Style() const { return m_style; }
    DWORD ExStyle() const { return m_exStyle; }

    // The CWnd that handles this window's messages: the one attached by
    // subclassing or creation, else a plain wrapper owned by the window.
    CWnd *Object();
    void Attach(CWnd *wnd);
    void Detach();

    // Through the object's WindowProc.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
    // Send for a message made from a Qt event: a framework exception thrown
    // by a handler is reported in a message box and the program goes on.
    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam);
    // What the window does by itself with a message nobody handled.
    virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The client area inside the non-client border, in widget coordinates.
    QPoint ClientOrigin() const;
    virtual QSize ClientSize() const;

    // True while WM_PAINT for a Qt paint event is being handled.
    bool InPaint() const { return m_inPaint; }

    // The window menu of windows with WS_SYSMENU, else null.
    virtual CMenu *SystemMenu() { return nullptr; }

    virtual void SetText(const QString &text);
    virtual QString Text() const;

protected:
    // Paints the border, sends WM_PAINT and, when that message reached the
    // default processing, lets the widget paint itself with native().
    void HandlePaint(const std::function<void()> &native);
    virtual CWnd *MakeWrapper();

private:
    QWidget *m_widget;
    int m_id;
    DWORD m_style;
    DWORD m_exStyle;
    CWnd *m_attached = nullptr;
    std::unique_ptr<CWnd> m_wrapper;
    bool m_inPaint = false;
    bool m_paintDefault = false;
};

WindowObject *WindowOf(QWidget *widget);
// The widget that a window's CWnd-level coordinates refer to.
QWidget *WidgetOf(HWND hWnd);
