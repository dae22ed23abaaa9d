// Keys as the platform's messages carry them: a Qt key event becomes
// WM_KEYDOWN with its virtual key, for the control that asked for it with
// its WM_GETDLGCODE answer.
#pragma once

#include <Qt>

#include "ui/platform/win_types.h"

class QKeyEvent;
class QWidget;
class WindowObject;

// The virtual key of a key event; 0 for keys without one here.
UINT VirtualKeyOf(const QKeyEvent *e);

// The modifiers of the key event being delivered (GetKeyState reads them),
// else those the application knows of.
Qt::KeyboardModifiers KeyMessageModifiers();

// The accelerator table of resource id; shared, never destroyed.
HACCEL LoadAccelerators(UINT id);
// For a key press (WM_KEYDOWN) that one of the table's keys matches, with
// exactly its modifiers: sends hWnd WM_COMMAND with the key's command
// (notification code 1) and returns 1; else 0.
int TranslateAccelerator(HWND hWnd, HACCEL hAccel, const MSG *pMsg);

// Offers a key press to the window's CWnd::PreTranslateMessage before the
// focused control sees it, as the message loop does; true when the window
// took it.
bool PreTranslateKey(WindowObject *window, QWidget *focus, const QKeyEvent *e);

// Sends target WM_GETDLGCODE and, when its answer takes the key (every key
// for DLGC_WANTALLKEYS, the arrows for DLGC_WANTARROWS), WM_KEYDOWN. True
// when the key went to target; the dialog handles the others.
bool DeliverKeyDown(WindowObject *target, const QKeyEvent *e);
