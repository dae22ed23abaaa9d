/*
 * Translates Qt key events into virtual keys and carries them to windows as messages.
 * PreTranslateKey offers a key to a window first, and DeliverKeyDown sends it to a control that
 * asks for it. Both publish the event in deliveredKey for the duration of the call, so that code
 * run by the handlers, such as TranslateAccelerator, sees the modifiers of that very event.
 */
#include "ui/platform/keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "ui/platform/resources.h"
#include "ui/platform/window_object.h"

namespace {

const QKeyEvent *deliveredKey = nullptr;

// Relies on the four arrow codes being consecutive: left, up, right, down.
bool IsArrow(UINT vk) { return vk >= VK_LEFT && vk <= VK_DOWN; }

}  // namespace

UINT VirtualKeyOf(const QKeyEvent *e)
{
    int key = e->key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return (UINT)key;  // the same codes as the platform's
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_BracketRight: return VK_OEM_6;
    default:
        // Both sets of function keys are consecutive, so F5 becomes VK_F1 + 4.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
            return VK_F1 + (UINT)(key - Qt::Key_F1);
        return 0;
    }
}

HACCEL LoadAccelerators(UINT id) { return FindAcceleratorResource(id); }

int TranslateAccelerator(HWND hWnd, HACCEL hAccel, const MSG *pMsg)
{
    if (!hWnd || !hAccel || !pMsg || pMsg->message != WM_KEYDOWN)
        return 0;
    Qt::KeyboardModifiers mods = KeyMessageModifiers() & ~Qt::KeypadModifier;
    // FVIRTKEY is set on both sides of the comparison below and so never decides it; the modifiers
    // must be equal, so a Ctrl+S entry does not match Ctrl+Shift+S.
    unsigned char held = FVIRTKEY | ((mods & Qt::ControlModifier) ? FCONTROL : 0) |
                         ((mods & Qt::ShiftModifier) ? FSHIFT : 0) | ((mods & Qt::AltModifier) ? FALT : 0);
    for (int i = 0; i < hAccel->count; i++) {
        const ACCEL &a = hAccel->entries[i];
        if (a.key == pMsg->wParam && (a.fVirt | FVIRTKEY) == held) {
            hWnd->Deliver(WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

bool PreTranslateKey(WindowObject *window, QWidget *focus, const QKeyEvent *e)
{
    UINT vk = VirtualKeyOf(e);
    if (!window || !vk)
        return false;
    MSG msg{WindowOf(focus), WM_KEYDOWN, vk, MAKELPARAM(1, e->isAutoRepeat() ? 0x4000 : 0)};
    // A handler may cause another key to be delivered before it returns, so the outer event is
    // saved and put back instead of being reset to null.
    const QKeyEvent *outer = deliveredKey;
    deliveredKey = e;
    bool taken = window->Object()->PreTranslateMessage(&msg);
    deliveredKey = outer;
    return taken;
}

Qt::KeyboardModifiers KeyMessageModifiers()
{
    return deliveredKey ? deliveredKey->modifiers() : QGuiApplication::queryKeyboardModifiers();
}

bool DeliverKeyDown(WindowObject *target, const QKeyEvent *e)
{
    UINT vk = VirtualKeyOf(e);
    if (!target || !vk)
        return false;
    // The control is asked first; a refused key returns false before any WM_KEYDOWN is sent.
    UINT code = (UINT)target->Deliver(WM_GETDLGCODE, vk, 0);
    if (!(code & DLGC_WANTALLKEYS) && !((code & DLGC_WANTARROWS) && IsArrow(vk)))
        return false;
    const QKeyEvent *outer = deliveredKey;
    deliveredKey = e;
    // Repeat count 1; bit 30 of the flags: the key was down already.
    target->Deliver(WM_KEYDOWN, vk, MAKELPARAM(1, e->isAutoRepeat() ? 0x4000 : 0));
    deliveredKey = outer;
    return true;
}
