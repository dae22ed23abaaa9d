// A long operation on the user interface thread, run as the platform's
// programs run one with a message pump of their own: Pump() lets every
// window repaint and handles what the window system sends, while the input
// meant for the busy window is held back. Esc there asks the operation to
// stop; so do the close box, Alt+F4 and a click on the window's IDOK or
// IDCANCEL button, which also close the window once the operation is over.
#pragma once

#include <memory>

#include "ui/platform/win_types.h"

class CWnd;

class CBusyLoop {
public:
    explicit CBusyLoop(CWnd *pWnd);
    ~CBusyLoop();
    CBusyLoop(const CBusyLoop &) = delete;
    CBusyLoop &operator=(const CBusyLoop &) = delete;

    // Handles the messages waiting now; TRUE once the user asked to stop.
    BOOL Pump();
    BOOL Cancelled() const;

    class Filter;

private:
    std::unique_ptr<Filter> m_filter;
};
