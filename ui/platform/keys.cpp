#include "ui/platform/keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "ui/platform/window_object.h"

namespace {

const QKeyEvent *deliveredKey = nullptr;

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
    default: return 0;
    }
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
