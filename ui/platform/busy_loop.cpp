/*
 * Keeps a window painting while a long operation runs. An application-wide event filter swallows
 * input meant for that window and notes Esc, Alt+F4, OK, Cancel or a close as a request to stop.
 * Pump handles waiting events and returns that flag; the operation must call it repeatedly and end
 * by itself.
 */
#include "ui/platform/busy_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "ui/platform/control_widgets.h"
#include "ui/platform/window_object.h"
#include "ui/platform/wnd.h"

class CBusyLoop::Filter : public QObject {
public:
    explicit Filter(QWidget *window) : m_window(window) {}
    bool cancelled = false;
    bool closeAfter = false;
    // Becomes null when the window is destroyed; the filter then lets everything through and no
    // close is sent.
    QPointer<QWidget> m_window;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target || !m_window || target->window() != m_window)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *e = static_cast<QKeyEvent *>(event);
            // Without the keypad flag, a key reported with it still matches the plain comparisons
            // below.
            Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
            if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier)
                cancelled = true;
            if (e->key() == Qt::Key_F4 && mods == Qt::AltModifier)
                cancelled = closeAfter = true;
            // Other keys are swallowed too, so they cannot start a second command inside the
            // running one.
            return true;
        }
        case QEvent::MouseButtonRelease: {
            WindowObject *w = WindowOf(target);
            auto *button = dynamic_cast<ButtonWidget *>(target);
            // The button never sees its click, so the test for a release inside it is made here.
            if (button && w && (w->Id() == IDOK || w->Id() == IDCANCEL) &&
                target->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                cancelled = closeAfter = true;
            return true;
        }
        case QEvent::Close:
            cancelled = closeAfter = true;
            // The window has to outlive the running operation, so the close is refused now and
            // repeated by the destructor.
            event->ignore();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};

CBusyLoop::CBusyLoop(CWnd *pWnd) : m_filter(std::make_unique<Filter>(WidgetOf(pWnd ? pWnd->m_hWnd : nullptr)))
{
    qApp->installEventFilter(m_filter.get());
}

CBusyLoop::~CBusyLoop()
{
    qApp->removeEventFilter(m_filter.get());
    // The close asked for meanwhile comes once the handler has returned.
    if (m_filter->closeAfter && m_filter->m_window) {
        QPointer<QWidget> window = m_filter->m_window;
        // The zero timer fires from the event loop, and with the window as its context it is
        // dropped if the window goes first.
        QTimer::singleShot(0, window, [window] {
            if (WindowObject *w = WindowOf(window))
                w->Deliver(WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    }
}

BOOL CBusyLoop::Pump()
{
    // User input is not excluded here, or the filter would never see Esc.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return Cancelled();
}

BOOL CBusyLoop::Cancelled() const { return m_filter->cancelled; }
