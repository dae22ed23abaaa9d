/*
 * Puts Qt widgets behind the dialog controls, each of them also a WindowObject built from its
 * DialogItem. Control messages sent to a static or a scroll bar end in its DefaultProc, which
 * reads or changes the widget's state. In the other direction, button clicks and scroll bar
 * actions go to the parent window through NotifyParent. Where paintEvent is overridden, it hands
 * the native drawing to HandlePaint as a callback. ActLikeThePlatform serves both the scroll bar
 * control and the scroll bars of child windows.
 */
#include "ui/platform/control_widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "ui/platform/controls.h"
#include "ui/platform/gdi.h"
#include "ui/platform/gdi_objects.h"
#include "ui/platform/icons.h"
#include "ui/platform/keys.h"
#include "ui/platform/resources.h"

namespace {

// lParam carries the control that sends, which tells its message from one of a window's own scroll
// bars, where lParam is 0.
void NotifyParent(QWidget *self, UINT message, WPARAM wParam)
{
    if (WindowObject *parent = WindowOf(self->parentWidget()))
        parent->Deliver(message, wParam, (LPARAM)WindowOf(self));
}

}  // namespace

// ---- static ------------------------------------------------------------------

StaticWidget::StaticWidget(QWidget *parent, const DialogItem &item)
    : QWidget(parent), WindowObject(this, item.id, item.style | WS_CHILD | WS_VISIBLE, 0),
      m_text(QString::fromLocal8Bit(item.text ? item.text : ""))
{
    // Without SS_NOTIFY clicks pass through to the dialog.
    if (!(item.style & SS_NOTIFY))
        setAttribute(Qt::WA_TransparentForMouseEvents);
    if (item.style & WS_TABSTOP)
        setFocusPolicy(Qt::TabFocus);
    // No background of its own: what the control leaves unpainted shows
    // its parent's, as the platform erases it with the dialog's brush.
    if ((item.style & SS_TYPEMASK) == SS_ICON && item.image) {
        m_icon = LoadIconResource(item.image);
        resize(32, 32);
    }
}

// The bitmap still shown goes with the window: nobody can take it back.
StaticWidget::~StaticWidget()
{
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

CWnd *StaticWidget::MakeWrapper() { return new CStatic; }

// The platform's static control repaints its new text at once, also in the
// middle of a long operation that lets no message through.
void StaticWidget::SetText(const QString &text)
{
    m_text = text;
    if (isVisible())
        repaint();
    else
        update();
}

void StaticWidget::FitToImage()
{
    if (!m_bitmap)
        return;
    // A bitmap static takes the size of its bitmap, one pixel per device pixel.
    qreal dpr = devicePixelRatioF();
    // At a fractional ratio PaintNative may shift the image by part of a pixel, and the extra unit
    // gives it room. An image 100 pixels wide at ratio 1.5 needs 66.67 units, so the width becomes
    // 67 + 1 = 68; at ratio 2 it is exactly 50.
    int extra = dpr == std::floor(dpr) ? 0 : 1;
    resize((int)std::ceil(m_bitmap->image.width() / dpr) + extra, (int)std::ceil(m_bitmap->image.height() / dpr) + extra);
}

LRESULT StaticWidget::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The bitmap replaced goes back to the caller, who owns it from then on; the one set now
    // belongs to this control until it is replaced or the destructor deletes it. A null bitmap
    // clears the picture but leaves the size as it was.
    if (message == STM_SETIMAGE && wParam == IMAGE_BITMAP) {
        HBITMAP previous = m_bitmap;
        m_bitmap = reinterpret_cast<HBITMAP>(lParam);
        FitToImage();
        update();
        return (LRESULT)previous;
    }
    if (message == STM_GETIMAGE && wParam == IMAGE_BITMAP)
        return (LRESULT)m_bitmap;
    return WindowObject::DefaultProc(message, wParam, lParam);
}

void StaticWidget::paintEvent(QPaintEvent *) { HandlePaint([this] { PaintNative(); }); }

void StaticWidget::keyPressEvent(QKeyEvent *e)
{
    if (DeliverKeyDown(this, e))
        e->accept();
    else
        e->ignore();  // the dialog's: Enter, Esc, the arrows between controls
}

void StaticWidget::focusInEvent(QFocusEvent *)
{
    Deliver(WM_SETFOCUS, 0, 0);
}

void StaticWidget::focusOutEvent(QFocusEvent *)
{
    Deliver(WM_KILLFOCUS, (WPARAM)WindowOf(QApplication::focusWidget()), 0);
}

void StaticWidget::PaintNative()
{
    QPainter p(this);
    QPoint o = ClientOrigin();
    QRect client(o, ClientSize());
    switch (Style() & SS_TYPEMASK) {
    case SS_WHITERECT:
        p.fillRect(client, Qt::white);
        break;
    case SS_ICON:
        if (m_icon)
            m_icon->icon.paint(&p, QRect(o, QSize(32, 32)));
        break;
    case SS_BITMAP:
        if (m_bitmap) {
            // The ratio is set on a copy, so the bitmap's own image keeps its own.
            QImage image = m_bitmap->image;
            qreal dpr = devicePixelRatioF();
            image.setDevicePixelRatio(dpr);
            // Start on a whole device pixel so that no pixel is resampled.
            QPointF device = QPointF(mapTo(window(), o)) * dpr;
            // At ratio 1.5 a control 11 units from the window's edge starts at device pixel 16.5.
            // Rounding up to 17 takes half a device pixel, which is 0.33 units.
            QPointF shift((std::ceil(device.x()) - device.x()) / dpr, (std::ceil(device.y()) - device.y()) / dpr);
            p.drawImage(QPointF(o) + shift, image);
        }
        break;
    default: {
        int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
        // Unless SS_NOPREFIX is set, an ampersand marks the next letter as the mnemonic instead of
        // being drawn.
        if (!(Style() & SS_NOPREFIX))
            flags |= Qt::TextShowMnemonic;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(client, flags, m_text);
        break;
    }
    }
}

// ---- push button ---------------------------------------------------------------

ButtonWidget::ButtonWidget(QWidget *parent, const DialogItem &item)
    : QPushButton(QString::fromLocal8Bit(item.text ? item.text : ""), parent),
      WindowObject(this, item.id, item.style | WS_CHILD | WS_VISIBLE, 0)
{
    setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // Qt reports a press by mouse or by keyboard as clicked, so both reach the parent as the same
    // WM_COMMAND. For IDOK and IDCANCEL the message map of CDialog turns it into OnOK or OnCancel.
    QObject::connect(this, &QPushButton::clicked, this,
                     [this] { NotifyParent(this, WM_COMMAND, MAKEWPARAM(Id(), BN_CLICKED)); });
}

CWnd *ButtonWidget::MakeWrapper() { return new CButton; }

void ButtonWidget::paintEvent(QPaintEvent *e) { HandlePaint([this, e] { QPushButton::paintEvent(e); }); }

// ---- edit ------------------------------------------------------------------------

EditWidget::EditWidget(QWidget *parent, const DialogItem &item)
    : QLineEdit(QString::fromLocal8Bit(item.text ? item.text : ""), parent),
      WindowObject(this, item.id, item.style | WS_CHILD | WS_VISIBLE, 0)
{
    setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setFrame((item.style & WS_BORDER) != 0);
}

CWnd *EditWidget::MakeWrapper() { return new CEdit; }

// ---- group box -------------------------------------------------------------------

GroupWidget::GroupWidget(QWidget *parent, const DialogItem &item)
    : QGroupBox(QString::fromLocal8Bit(item.text ? item.text : ""), parent),
      WindowObject(this, item.id, item.style | WS_CHILD | WS_VISIBLE, 0)
{
    // A group box only frames other controls, so the mouse passes through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// On the platform a group box is a style of the button class, hence the button wrapper.
CWnd *GroupWidget::MakeWrapper() { return new CButton; }

void GroupWidget::paintEvent(QPaintEvent *e) { HandlePaint([this, e] { QGroupBox::paintEvent(e); }); }

// ---- scroll bar -----------------------------------------------------------------

ScrollBarWidget::ScrollBarWidget(QWidget *parent, const DialogItem &item)
    : QScrollBar((item.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent),
      WindowObject(this, item.id, item.style | WS_CHILD | WS_VISIBLE, 0)
{
    setRange(0, 0);
    setSingleStep(1);
    setPageStep(5);
    setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    ActLikeThePlatform(this, [this](UINT code, int pos) { Notify(code, pos); }, [this] { return m_pos; });
}

CWnd *ScrollBarWidget::MakeWrapper() { return new CScrollBar; }

void ScrollBarWidget::paintEvent(QPaintEvent *e) { HandlePaint([this, e] { QScrollBar::paintEvent(e); }); }

// The platform's scroll bar controls leave the wheel to their parent.
void ScrollBarWidget::wheelEvent(QWheelEvent *e) { e->ignore(); }

void ScrollBarWidget::Notify(UINT code, int pos)
{
    // wParam has 16 bits for the position, so 70000 would arrive as 4464. SBM_GETSCROLLINFO with
    // SIF_TRACKPOS gives the full number.
    NotifyParent(this, WM_VSCROLL, MAKEWPARAM((int)code, pos));
}

// Qt emits actionTriggered after it has moved the slider position but before the value follows,
// which leaves room to overrule it. At position 5 a step down proposes 6; notify runs the handler
// first, and then position() is put back: 6 if the handler accepted the step, 5 if it did nothing.
void ActLikeThePlatform(QScrollBar *bar, const std::function<void(UINT, int)> &notify,
                        const std::function<int()> &position)
{
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, notify, position](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: notify(SB_LINEUP, 0); break;
        case QAbstractSlider::SliderSingleStepAdd: notify(SB_LINEDOWN, 0); break;
        case QAbstractSlider::SliderPageStepSub: notify(SB_PAGEUP, 0); break;
        case QAbstractSlider::SliderPageStepAdd: notify(SB_PAGEDOWN, 0); break;
        case QAbstractSlider::SliderToMinimum: notify(SB_TOP, 0); break;
        case QAbstractSlider::SliderToMaximum: notify(SB_BOTTOM, 0); break;
        case QAbstractSlider::SliderMove:
            // A move that is no drag sends no code and is simply put back below.
            if (bar->isSliderDown()) {
                // While dragging the thumb follows the mouse.
                notify(SB_THUMBTRACK, bar->sliderPosition());
                return;
            }
            break;
        default:
            break;
        }
        bar->setSliderPosition(position());
    });
    // The final place is reported before the end of the scroll. Only then is the thumb set to
    // position(), since positions set during the drag were stored without moving it.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, notify, position] {
        notify(SB_THUMBPOSITION, bar->sliderPosition());
        notify(SB_ENDSCROLL, 0);
        bar->setValue(position());
    });
}

LRESULT ScrollBarWidget::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        m_min = (int)wParam;
        m_max = (int)lParam;
        // The position is pulled into the new range: 12 becomes 9 when the range is 0 to 9. The
        // inner max keeps clamp's bounds in order if the maximum is below the minimum.
        m_pos = std::clamp(m_pos, m_min, std::max(m_min, m_max));
        setRange(m_min, std::max(m_min, m_max));
        setValue(m_pos);
        return 0;
    case SBM_GETRANGE:
        return (LRESULT)MAKELPARAM(m_min, m_max);
    case SBM_SETPOS: {
        int previous = m_pos;
        m_pos = std::clamp((int)wParam, m_min, std::max(m_min, m_max));
        // A thumb being dragged is left alone; the release handler in ActLikeThePlatform moves it
        // to m_pos.
        if (!isSliderDown())
            setValue(m_pos);
        return previous;
    }
    case SBM_GETPOS:
        return m_pos;
    case SBM_GETSCROLLINFO: {
        auto *info = reinterpret_cast<SCROLLINFO *>(lParam);
        if (!info)
            return FALSE;
        if (info->fMask & SIF_RANGE) {
            info->nMin = m_min;
            info->nMax = m_max;
        }
        // This control keeps no page size, so its position can reach m_max itself.
        if (info->fMask & SIF_PAGE)
            info->nPage = 0;
        if (info->fMask & SIF_POS)
            info->nPos = m_pos;
        // Where the user has the thumb: it follows the mouse while dragged
        // and stays there until the position is set.
        if (info->fMask & SIF_TRACKPOS)
            info->nTrackPos = sliderPosition();
        return TRUE;
    }
    default:
        return WindowObject::DefaultProc(message, wParam, lParam);
    }
}
