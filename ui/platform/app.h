// The application object: one global instance whose InitInstance runs the
// program.
#pragma once

#include <string>

#include "ui/platform/object.h"
#include "ui/platform/win_types.h"

class CWnd;

class CWinApp : public CObject {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Qt draws its controls three-dimensional already.
    BOOL Enable3dControls() { return TRUE; }
    HICON LoadIcon(UINT nIDResource) const;

    CWnd *m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName;
    // The file named on the command line, or "".
    LPCTSTR m_lpCmdLine = "";
};

CWinApp *AfxGetApp();

// Runs the application object's InitInstance under a Qt application; the
// program's main().
int AfxWinMain(int argc, char **argv);

// The window toolkit the program runs on, with its version ("Qt 6.4.2").
std::string ToolkitVersion();
