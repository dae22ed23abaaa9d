// Files dropped on a window that accepts them (WS_EX_ACCEPTFILES).
#pragma once

#include <string>
#include <vector>

#include "ui/platform/win_types.h"

struct DropObject {
    std::vector<std::string> files;
    POINT point;
};

// iFile 0xFFFFFFFF: the number of files. Otherwise copies file iFile into
// lpszFile, at most cch - 1 characters and a terminating zero, and returns
// the characters copied (with lpszFile null: the length of the name).
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);

// Sends WM_DROPFILES with the files to the window; the drop is released
// afterwards.
void DeliverDroppedFiles(WindowObject *window, const std::vector<std::string> &files, POINT point);
