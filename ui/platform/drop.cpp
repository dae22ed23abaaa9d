/*
 * Passes dropped file names to a window as a WM_DROPFILES message, whose handler reads them with
 * DragQueryFileA; DeliverDroppedFiles frees the drop when Deliver returns, so a handler must
 * neither keep nor finish it.
 */
#include "ui/platform/drop.h"

#include <cstring>

#include "ui/platform/window_object.h"

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    if (!hDrop)
        return 0;
    if (iFile == 0xFFFFFFFFu)
        return (UINT)hDrop->files.size();
    if (iFile >= hDrop->files.size())
        return 0;
    const std::string &name = hDrop->files[iFile];
    if (!lpszFile)
        return (UINT)name.size();
    if (cch == 0)
        return 0;
    // Longer names are cut: "a.txt" with cch 4 gives "a.t" and returns 3.
    size_t n = std::min(name.size(), (size_t)cch - 1);
    memcpy(lpszFile, name.data(), n);
    lpszFile[n] = '\0';
    return (UINT)n;
}

void DragFinish(HDROP hDrop) { delete hDrop; }

void DeliverDroppedFiles(WindowObject *window, const std::vector<std::string> &files, POINT point)
{
    if (!window)
        return;
    auto *drop = new DropObject{files, point};
    window->Deliver(WM_DROPFILES, (WPARAM)drop, 0);
    DragFinish(drop);
}
