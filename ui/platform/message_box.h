// Message boxes with an OK button, or Yes and No (MB_YESNO).
#pragma once

#include "ui/platform/win_types.h"

// Modal to owner (may be null); returns IDOK, or IDYES or IDNO.
int ShowMessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
// Wide enough that a window manager shows its whole caption ("Warning",
// not "W...ng") beside the title bar's buttons.
class QMessageBox;
void WidenForCaption(QMessageBox &box);
// Captioned with the application's name.
int AfxMessageBox(LPCTSTR text, UINT type = 0);
