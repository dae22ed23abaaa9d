/*
 * Turns Qt events on a dialog into window messages and carries out the default actions for
 * messages that reach DefaultProc. Key events pass an application-wide filter before Qt's usual
 * handlers see them. A request to close runs down a chain: SC_CLOSE sends WM_CLOSE, which sends
 * WM_COMMAND with IDCANCEL, and it is End that makes exec() return. The template functions create
 * controls in item order, and that order later decides the tab order, the default button and the
 * first focus. RunModalWindow takes a window already built, runs it and deletes it.
 */
#include "ui/platform/dialog_widget.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include "ui/platform/app.h"
#include "ui/platform/control_widgets.h"
#include "ui/platform/drop.h"
#include "ui/platform/gdi_objects.h"
#include "ui/platform/keys.h"
#include "ui/platform/modal_answer.h"
#include "ui/platform/platform_font.h"
#include "ui/platform/resources.h"

namespace {

UINT KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (mods & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle, bool hasOwner)
{
    // A window without an owner, or one with WS_EX_APPWINDOW, is a main window to the desktop; the
    // rest are dialogs kept with their owner.
    Qt::WindowFlags f = (exStyle & WS_EX_APPWINDOW) || !hasOwner ? Qt::Window : Qt::Dialog;
    // Turns off Qt's default title bar buttons, so that the window gets just the hints added
    // below.
    f |= Qt::CustomizeWindowHint;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Testing for a nonzero result would give a
    // title bar to a window that has a border alone.
    if ((style & WS_CAPTION) == WS_CAPTION)
        f |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((style & WS_SYSMENU) && (style & WS_MINIMIZEBOX))
        f |= Qt::WindowMinimizeButtonHint;
    if ((style & WS_SYSMENU) && (style & WS_MAXIMIZEBOX))
        f |= Qt::WindowMaximizeButtonHint;
    return f;
}

// Local paths of dropped file URLs, as the bytes the URL's percent escapes
// give: a name that is not UTF-8 would change on its way through a QString.
std::vector<std::string> DroppedFiles(const QMimeData *mime)
{
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls())
        return files;
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and "%E9" comes out as the
    // single byte 0xE9. URLs that are not local files are skipped.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            files.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    return files;
}

}  // namespace

// ---- sizing grip -----------------------------------------------------------------

SizeGrip::SizeGrip(QWidget *window) : QWidget(window)
{
    resize(12, 12);
    setCursor(Qt::SizeFDiagCursor);
}

// Draws diagonals from the right edge to the bottom edge, 4 pixels apart. At 12 by 12, i is 3, 7
// and 11: the longest runs from (11,3) to (3,11), and the last is a dot in the corner.
void SizeGrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    for (int i = 3; i < width(); i += 4)
        p.drawLine(width() - 1, i, i, height() - 1);
}

void SizeGrip::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The window manager's resizing where there is one, else our own.
    QWindow *handle = window()->windowHandle();
    // startSystemResize returns false where the platform cannot do it. Only then does
    // mouseMoveEvent resize the window, so the two never work at once.
    m_resizing = !(handle && handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge));
    m_start = e->globalPosition().toPoint();
    m_size = window()->size();
}

void SizeGrip::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_resizing || !(e->buttons() & Qt::LeftButton))
        return;
    // Measured in screen coordinates from the press, because the grip itself moves with the corner
    // while the window is resized. Working from the size at the press also keeps rounding and
    // limits from adding up: 30 pixels left of the start makes a window of 200 be 170 wide,
    // however many moves it took.
    QPoint d = e->globalPosition().toPoint() - m_start;
    window()->resize(std::max(1, m_size.width() + d.x()), std::max(1, m_size.height() + d.y()));
}

void SizeGrip::mouseReleaseEvent(QMouseEvent *) { m_resizing = false; }

// ---- top-level dialog ------------------------------------------------------------

DialogWidget::DialogWidget(QWidget *owner, const QString &caption, DWORD style, DWORD exStyle)
    : QDialog(owner, FlagsFor(style, exStyle, owner != nullptr)), WindowObject(this, 0, style, exStyle)
{
    setWindowTitle(caption);
    setSizeGripEnabled(false);
    // The sizing border works without a window manager too: a grip in the
    // bottom-right corner resizes the window itself.
    if (style & WS_THICKFRAME)
        m_grip = new SizeGrip(this);
    // Key events go to the control with the focus, not to the dialog, so the filter has to sit on
    // the application. The destructor takes it off again.
    qApp->installEventFilter(this);
    if (exStyle & WS_EX_ACCEPTFILES)
        setAcceptDrops(true);
    // Without WS_SYSMENU m_systemMenu stays null, and SystemMenu() returns null.
    if (style & WS_SYSMENU) {
        m_systemMenu = std::make_unique<CMenu>();
        m_systemMenu->MarkAsSystemMenu();
        m_systemMenu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
        if (style & WS_THICKFRAME)
            m_systemMenu->AppendMenu(MF_STRING, SC_SIZE, "&Size");
        if (style & WS_MINIMIZEBOX)
            m_systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
        m_systemMenu->AppendMenu(MF_SEPARATOR);
        m_systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    }
}

DialogWidget::~DialogWidget() { qApp->removeEventFilter(this); }

// Returning true swallows the event before its receiver sees it. Three stages follow:
// PreTranslateKey gets the first chance at a press, then the release of a key taken that way is
// dropped, and what is left is compared with the window's own keys.
bool DialogWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    // Qt also sends key events to objects that are not widgets, such as the native window. The
    // window() test leaves alone the keys of other dialogs, whose own filters run on the same
    // application object.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != this)
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    // The window sees each press once, before the control with the focus.
    QWidget *focus = QApplication::focusWidget();
    // Qt offers an ignored key to the parent widgets in turn, and the filter runs for each of
    // them. Accepting just the focus widget, or the dialog when nothing has the focus, keeps
    // PreTranslateKey to one call per press.
    if (event->type() == QEvent::KeyPress && (target == focus || (!focus && target == this)) &&
        PreTranslateKey(this, target, e)) {
        m_translatedKey = e->key();
        return true;
    }
    // Nor does the control see the release of a key the window took.
    if (event->type() == QEvent::KeyRelease && e->key() == m_translatedKey) {
        // A key held down may send releases marked as auto-repeat. The key stays remembered
        // through those and is forgotten at the real release.
        if (!e->isAutoRepeat())
            m_translatedKey = 0;
        return true;
    }
    // Keys on the number pad carry an extra modifier that would make the exact comparisons below
    // fail.
    Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    int key = e->key();
    bool keyMenu = key == Qt::Key_Space && mods == Qt::AltModifier;
    bool close = key == Qt::Key_F4 && mods == Qt::AltModifier;
    bool help = key == Qt::Key_F1 && mods == Qt::NoModifier;
    if (!keyMenu && !close && !help)
        return false;
    // The release is eaten too: a button must never see half of the key.
    if (event->type() == QEvent::KeyRelease || e->isAutoRepeat())
        return true;
    if (keyMenu) {
        Deliver(WM_SYSCOMMAND, SC_KEYMENU, ' ');
    } else if (close) {
        Deliver(WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
        WindowObject *focus = WindowOf(target);
        QPoint at = QCursor::pos();
        // Names the control that received F1, or the dialog with id 0 when that widget has no
        // window object. The structure lives on the stack, so a handler may use the pointer during
        // the call but must not keep it.
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, focus ? focus->Id() : 0, focus ? focus : this,
                      0, POINT{at.x(), at.y()}};
        Deliver(WM_HELP, 0, (LPARAM)&info);
    }
    return true;
}

void DialogWidget::End(int result)
{
    // Set before done(), which hides the window and ends a running exec(). When End is called
    // before exec() there is no loop to stop, and RunModalWindow relies on this flag to skip it.
    m_ended = true;
    m_result = result;
    done(result);
}

// Takes the first child button, in creation order, whose type is BS_DEFPUSHBUTTON, and falls back
// to IDOK. The type is a number in the low bits and not a set of flags: BS_AUTOCHECKBOX is 3 and
// shares a bit with BS_DEFPUSHBUTTON, which is 1, so the whole masked value is compared.
int DialogWidget::DefaultButtonId() const
{
    for (QObject *child : children()) {
        auto *b = dynamic_cast<ButtonWidget *>(child);
        if (b && (b->Style() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return b->Id();
    }
    return IDOK;
}

// Opens the menu at the top-left corner of the client area. The caller must have checked that
// m_systemMenu is not null.
void DialogWidget::ShowSystemMenu()
{
    QPoint at = mapToGlobal(QPoint(0, 0));
    m_systemMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), Object());
}

LRESULT DialogWidget::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETICON: {
        auto *icon = reinterpret_cast<HICON>(lParam);
        if (icon)
            setWindowIcon(icon->icon);
        return 0;
    }
    case WM_CLOSE:
        // A dialog closes as if Cancel was pressed.
        Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so they are masked
        // off first: 0xF063 is still SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            Send(WM_CLOSE, 0, 0);
            return 0;
        case SC_MOVE:
            // windowHandle() is null until the native window has been created.
            if (windowHandle())
                windowHandle()->startSystemMove();
            return 0;
        case SC_SIZE:
            // The style is checked here as well as when the menu is built, since the command can
            // also be sent without the menu.
            if (windowHandle() && (Style() & WS_THICKFRAME))
                windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
            return 0;
        case SC_MINIMIZE:
            if (Style() & WS_MINIMIZEBOX)
                showMinimized();
            return 0;
        case SC_RESTORE:
            showNormal();
            return 0;
        case SC_KEYMENU:
            // The space is what eventFilter passes for Alt+Space. A window without WS_SYSMENU has
            // no menu to show.
            if (lParam == ' ' && m_systemMenu)
                ShowSystemMenu();
            return 0;
        default:
            return 0;
        }
    default:
        return WindowObject::DefaultProc(message, wParam, lParam);
    }
}

void DialogWidget::paintEvent(QPaintEvent *) { HandlePaint([] {}); }

// WM_SIZE with the new client size, as the sizing border sends it.
void DialogWidget::resizeEvent(QResizeEvent *)
{
    // In the corner, above the controls made after it.
    if (m_grip) {
        m_grip->move(width() - m_grip->width(), height() - m_grip->height());
        m_grip->raise();
    }
    QSize s = ClientSize();
    // The width is in the low word and the height in the high word: 320 by 200 is sent as
    // 0x00C80140.
    Deliver(WM_SIZE, 0, MAKELPARAM(s.width(), s.height()));
}

// The sizing limits the window asks for (WM_GETMINMAXINFO) bind the border
// and the grip alike.
void DialogWidget::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Starts zeroed, so a window that does not answer the message gets a minimum size of 0.
    MINMAXINFO info{};
    info.ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    Deliver(WM_GETMINMAXINFO, 0, (LPARAM)&info);
    // The message counts the frame in its sizes and setMinimumSize does not. A minimum width of
    // 400 with a frame 8 wide becomes 392, and a minimum smaller than the frame becomes 0.
    QSize frame = frameGeometry().size() - geometry().size();
    setMinimumSize(std::max(0, (int)info.ptMinTrackSize.x - frame.width()),
                   std::max(0, (int)info.ptMinTrackSize.y - frame.height()));
}

// Enter and Escape become commands here when the focused control has not used them itself.
void DialogWidget::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        int id = DefaultButtonId();
        // Stays null when no button has the id, as when DefaultButtonId falls back to IDOK in a
        // dialog without an OK button. The command is delivered all the same.
        QWidget *button = nullptr;
        for (QObject *child : children())
            if (auto *b = dynamic_cast<ButtonWidget *>(child); b && b->Id() == id)
                button = b;
        Deliver(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)WindowOf(button));
    } else if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        Deliver(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
        // Goes past QDialog::keyPressEvent, which has its own handling of Enter and Escape.
        QWidget::keyPressEvent(e);
    }
}

void DialogWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    QPoint p = e->position().toPoint();
    Deliver(WM_LBUTTONDOWN, KeyFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
}

void DialogWidget::mouseMoveEvent(QMouseEvent *e)
{
    QPoint p = e->position().toPoint();
    Deliver(WM_MOUSEMOVE, KeyFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
}

void DialogWidget::wheelEvent(QWheelEvent *e)
{
    // High-resolution wheels report fractions of a notch; whole notches
    // are passed on, as a classic wheel sends them.
    m_wheelRest += e->angleDelta().y();
    // Division rounds toward zero, so both directions behave alike. Three turns of 50 bring the
    // rest to 50, 100 and 150; the third sends 120 and leaves 30. A rest of -150 sends -120 and
    // leaves -30.
    int delta = m_wheelRest / WHEEL_DELTA * WHEEL_DELTA;
    m_wheelRest -= delta;
    if (delta) {
        QPoint g = e->globalPosition().toPoint();
        // The wheel message carries screen coordinates, unlike the button and move messages above,
        // which are relative to the window.
        Deliver(WM_MOUSEWHEEL, MAKEWPARAM(KeyFlags(e->buttons(), e->modifiers()), delta), MAKELPARAM(g.x(), g.y()));
    }
    e->accept();
}

void DialogWidget::contextMenuEvent(QContextMenuEvent *e)
{
    WindowObject *target = WindowOf(childAt(e->pos()));
    QPoint g = e->globalPos();
    // Over bare dialog surface there is no child, and the dialog names itself as the window
    // clicked.
    Deliver(WM_CONTEXTMENU, (WPARAM)(target ? target : this), MAKELPARAM(g.x(), g.y()));
    e->accept();
}

void DialogWidget::closeEvent(QCloseEvent *e)
{
    // Ignored first, so that Qt does not hide the window by itself. Whether it closes is up to the
    // handlers of the message.
    e->ignore();
    Deliver(WM_SYSCOMMAND, SC_CLOSE, 0);
}

// QDialog calls this for its own ways of cancelling. Sending the command instead of hiding the
// window lets the dialog refuse; End calls done() directly and so does not come back here.
void DialogWidget::reject() { Deliver(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void DialogWidget::dragEnterEvent(QDragEnterEvent *e)
{
    // A drag without local files, such as plain text or a web link, is not accepted.
    if ((ExStyle() & WS_EX_ACCEPTFILES) && !DroppedFiles(e->mimeData()).empty())
        e->acceptProposedAction();
}

void DialogWidget::dragMoveEvent(QDragMoveEvent *e)
{
    if ((ExStyle() & WS_EX_ACCEPTFILES) && !DroppedFiles(e->mimeData()).empty())
        e->acceptProposedAction();
}

void DialogWidget::dropEvent(QDropEvent *e)
{
    std::vector<std::string> files = DroppedFiles(e->mimeData());
    if (!(ExStyle() & WS_EX_ACCEPTFILES) || files.empty())
        return;
    e->acceptProposedAction();
    QPoint p = e->position().toPoint();
    DeliverDroppedFiles(this, files, POINT{p.x(), p.y()});
}

// ---- child dialog ------------------------------------------------------------------

ChildDialogWidget::ChildDialogWidget(QWidget *parent, DWORD style)
    : QWidget(parent), WindowObject(this, 0, (style & ~WS_POPUP) | WS_CHILD, 0)
{
}

void ChildDialogWidget::paintEvent(QPaintEvent *) { HandlePaint([] {}); }

// ---- templates -------------------------------------------------------------------

QFont DialogFont(const DialogResource &r)
{
    // A template's font counts only with DS_SETFONT. With the style set but no face named, the
    // default face is used at the template's size.
    return PlatformFont((r.style & DS_SETFONT) && r.fontFace ? r.fontFace : "MS Sans Serif",
                        (r.style & DS_SETFONT) ? r.fontPoints : 8);
}

// A base width is 4 horizontal units and a base height 8 vertical ones. The edges are converted,
// not the sizes, so that neighbours meet despite rounding. With a base width of 6, x = 1 and cx =
// 1 give left 2 and right 3, exactly where a control at x = 2 starts; converting cx alone would
// give 2 pixels and an overlap.
QRect DialogUnitsToPixels(const QFont &font, int x, int y, int cx, int cy)
{
    QSize base = DialogBaseUnits(font);
    int left = MulDiv(x, base.width(), 4), top = MulDiv(y, base.height(), 8);
    int right = MulDiv(x + cx, base.width(), 4), bottom = MulDiv(y + cy, base.height(), 8);
    return QRect(left, top, right - left, bottom - top);
}

void CreateDialogControls(QWidget *dialog, const DialogResource &r)
{
    QFont font = DialogFont(r);
    dialog->setFont(font);
    QWidget *previous = nullptr;
    for (int i = 0; i < r.itemCount; i++) {
        const DialogItem &item = r.items[i];
        QWidget *control = nullptr;
        if (item.kind == ControlKind::Button)
            control = (item.style & BS_TYPEMASK) == BS_GROUPBOX ? static_cast<QWidget *>(new GroupWidget(dialog, item))
                                                                 : new ButtonWidget(dialog, item);
        else if (item.kind == ControlKind::ScrollBar)
            control = new ScrollBarWidget(dialog, item);
        else if (item.kind == ControlKind::Edit)
            control = new EditWidget(dialog, item);
        else
            control = new StaticWidget(dialog, item);
        QRect g = DialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy);
        control->move(g.topLeft());
        // An icon control keeps the size it has, whatever the template says. The kind must be
        // checked too, because the same style bits mean other things elsewhere: SS_ICON and
        // BS_AUTOCHECKBOX are both 3.
        if ((item.style & SS_TYPEMASK) != SS_ICON || item.kind != ControlKind::Static)
            control->resize(g.size());
        // Links each control that takes the focus to the one before it, passing over labels and
        // the like.
        if (previous && control->focusPolicy() != Qt::NoFocus)
            QWidget::setTabOrder(previous, control);
        if (control->focusPolicy() != Qt::NoFocus)
            previous = control;
        control->setVisible(true);
    }
}

// Disabled controls are passed over, and the focus stays where it is if none qualifies.
void FocusFirstTabStop(QWidget *dialog)
{
    for (QObject *child : dialog->children()) {
        WindowObject *w = WindowOf(qobject_cast<QWidget *>(child));
        if (w && (w->Style() & WS_TABSTOP) && w->Widget()->isEnabled()) {
            w->Widget()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

int RunModalWindow(CWnd *dlg, DialogWidget *window, UINT templateId, BOOL (*init)(CWnd *))
{
    QWidget *owner = window->parentWidget();
    // An init that returns FALSE has set the focus itself, so it is left alone.
    if (init(dlg))
        FocusFirstTabStop(window);
    // Centred over the owner, or on the screen for the main window, unless
    // its initialisation placed it (a place remembered from the last run).
    QRect area = owner ? owner->frameGeometry()
                       : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect(0, 0, 800, 600));
    if (!window->property("zuntPlaced").toBool())
        window->move(area.center() - window->rect().center());

    CWinApp *app = AfxGetApp();
    if (app && app->m_pMainWnd == dlg && (window->ExStyle() & WS_EX_ACCEPTFILES) && app->m_lpCmdLine &&
        *app->m_lpCmdLine) {
        // A file named on the command line arrives as a drop once the
        // window runs, as the desktop would deliver it.
        std::string file = app->m_lpCmdLine;
        // Cleared so that the file is delivered once; the name was copied first because the timer
        // runs later.
        app->m_lpCmdLine = "";
        // Fires when an event loop next runs. With the window as context, the call is dropped if
        // the window is deleted before that.
        QTimer::singleShot(0, window, [window, file] { DeliverDroppedFiles(window, {file}, POINT{0, 0}); });
    }

    ModalRecord record(ModalRecord::Dialog);
    record.caption = window->windowTitle().toLocal8Bit().toStdString();
    record.templateId = templateId;
    record.window = dlg;
    int result;
    // init may already have called End, and then the window is never shown.
    if (window->Ended()) {
        result = window->Result();
    } else {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        // Asked after show(), so the window is up by then. An answer wins over the window's own
        // result. Without one, Ended() is checked again, because exec() would wait for an End that
        // has already happened.
        std::optional<int> answer = AskModalAnswerer(record);
        if (answer)
            result = *answer;
        else
            result = window->Ended() ? window->Result() : window->exec();
    }
    // The window belongs to this function from the call on; callers must not use it after the
    // return.
    delete window;
    return result;
}
