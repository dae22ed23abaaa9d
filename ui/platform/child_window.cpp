/*
 * Turns the Qt events of a plain widget into window messages and keeps the state of its two scroll
 * bars. The Bar structs hold range, page and position, and the QScrollBar widgets only mirror
 * them. A user's action on a bar goes out through Notify as a message; the handler answers with
 * SetScrollInfo, which stores the numbers, moves the thumb and lays the bars out again. PlaceBars
 * and ClientSize both ask Needed(), so the room taken from the client area matches the bars shown.
 */
#include "ui/platform/child_window.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QStyle>
#include <algorithm>

#include "ui/platform/control_widgets.h"

ChildWindowWidget::ChildWindowWidget(QWidget *parent, int id, DWORD style)
    : QWidget(parent), WindowObject(this, id, style | WS_CHILD, 0)
{
    // A bar exists only if its style bit is set here. Without a widget Needed() stays false,
    // though SetScrollInfo still stores the numbers.
    if (style & WS_HSCROLL)
        MakeBar(m_horz, Qt::Horizontal, WM_HSCROLL);
    if (style & WS_VSCROLL)
        MakeBar(m_vert, Qt::Vertical, WM_VSCROLL);
    if (m_horz.widget && m_vert.widget) {
        m_corner = new QWidget(this);
        m_corner->setAutoFillBackground(true);
    }
    PlaceBars();
}

void ChildWindowWidget::MakeBar(Bar &bar, Qt::Orientation orientation, UINT message)
{
    bar.widget = new QScrollBar(orientation, this);
    bar.widget->setRange(0, 0);
    bar.widget->setFocusPolicy(Qt::NoFocus);
    bar.widget->setContextMenuPolicy(Qt::NoContextMenu);
    // The lambda reads bar on later user actions, so bar must be a member of this window and not a
    // local.
    ActLikeThePlatform(bar.widget, [this, message](UINT code, int pos) { Notify(message, code, pos); },
                       [&bar] { return bar.pos; });
}

void ChildWindowWidget::Notify(UINT message, UINT code, int pos)
{
    // Window scroll bars: lParam 0, the window itself is told.
    Deliver(message, MAKEWPARAM((int)code, pos), 0);
}

void ChildWindowWidget::PlaceBars()
{
    // Both answers are needed before either bar is placed, as each is shortened when the other
    // shows. With a 200 x 100 window and an extent of 16, both shown, the horizontal bar is 184
    // wide at y 84, the vertical one 84 high at x 184, and the corner fills the 16 x 16 left over.
    int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bool h = m_horz.Needed(), v = m_vert.Needed();
    if (m_horz.widget) {
        m_horz.widget->setVisible(h);
        m_horz.widget->setGeometry(0, height() - extent, width() - (v ? extent : 0), extent);
    }
    if (m_vert.widget) {
        m_vert.widget->setVisible(v);
        m_vert.widget->setGeometry(width() - extent, 0, extent, height() - (h ? extent : 0));
    }
    if (m_corner) {
        m_corner->setVisible(h && v);
        m_corner->setGeometry(width() - extent, height() - extent, extent, extent);
    }
    RaiseBars();
}

// The bars stand outside the client area: children never paint over them.
void ChildWindowWidget::RaiseBars()
{
    // The null checks also cover construction: a new bar is announced to childEvent before MakeBar
    // has stored its pointer.
    for (QWidget *w : {(QWidget *)m_horz.widget, (QWidget *)m_vert.widget, m_corner})
        if (w)
            w->raise();
}

void ChildWindowWidget::childEvent(QChildEvent *e)
{
    // Qt stacks a new child on top of its siblings, so the bars have to be raised again after each
    // one.
    QWidget::childEvent(e);
    if (e->added())
        RaiseBars();
}

QSize ChildWindowWidget::ClientSize() const
{
    int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize s = WindowObject::ClientSize();
    return QSize(std::max(0, s.width() - (m_vert.Needed() ? extent : 0)),
                 std::max(0, s.height() - (m_horz.Needed() ? extent : 0)));
}

int ChildWindowWidget::SetScrollInfo(int nBar, const SCROLLINFO &info)
{
    Bar &bar = BarOf(nBar);
    if (info.fMask & SIF_RANGE) {
        bar.min = info.nMin;
        bar.max = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        bar.page = info.nPage;
    if (info.fMask & SIF_POS)
        bar.pos = info.nPos;
    // Last() is the highest position that still shows a full page: range 0 to 99 with page 10
    // gives 90, so a position of 95 becomes 90. A page larger than the range puts Last() below
    // min; the inner max then pins the position to min and keeps clamp's bounds in order.
    bar.pos = std::clamp(bar.pos, bar.min, std::max(bar.min, bar.Last()));
    if (bar.widget) {
        bar.widget->setRange(bar.min, std::max(bar.min, bar.Last()));
        bar.widget->setPageStep(std::max(1, (int)bar.page));
        bar.widget->setSingleStep(1);
        // During a drag the thumb stays under the mouse; only the stored position changes.
        if (!bar.widget->isSliderDown())
            bar.widget->setValue(bar.pos);
    }
    PlaceBars();
    return bar.pos;
}

bool ChildWindowWidget::GetScrollInfo(int nBar, SCROLLINFO *info) const
{
    const Bar &bar = BarOf(nBar);
    if (!info)
        return false;
    if (info->fMask & SIF_RANGE) {
        info->nMin = bar.min;
        info->nMax = bar.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = bar.page;
    if (info->fMask & SIF_POS)
        info->nPos = bar.pos;
    // While the user drags, the thumb's place can differ from the stored position.
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = bar.widget ? bar.widget->sliderPosition() : bar.pos;
    return true;
}

LRESULT ChildWindowWidget::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowObject::DefaultProc(message, wParam, lParam);
}

void ChildWindowWidget::paintEvent(QPaintEvent *) { HandlePaint([] {}); }

void ChildWindowWidget::resizeEvent(QResizeEvent *)
{
    PlaceBars();
    Deliver(WM_SIZE, 0, MAKELPARAM(width(), height()));
}

namespace {

UINT ButtonFlags(const QMouseEvent *e)
{
    // Qt's buttons() leaves out the button just released, so WM_LBUTTONUP arrives without
    // MK_LBUTTON.
    UINT flags = 0;
    if (e->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    return flags;
}

}  // namespace

// Presses on the window or on a child that lets them through (a static).
void ChildWindowWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    QPoint p = e->position().toPoint();
    Deliver(WM_LBUTTONDOWN, ButtonFlags(e), MAKELPARAM(p.x(), p.y()));
}

void ChildWindowWidget::mouseMoveEvent(QMouseEvent *e)
{
    QPoint p = e->position().toPoint();
    Deliver(WM_MOUSEMOVE, ButtonFlags(e), MAKELPARAM(p.x(), p.y()));
}

void ChildWindowWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    QPoint p = e->position().toPoint();
    Deliver(WM_LBUTTONUP, ButtonFlags(e), MAKELPARAM(p.x(), p.y()));
}
