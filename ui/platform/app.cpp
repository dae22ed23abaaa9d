/*
 * Keeps the application object within reach: its constructor registers it, AfxGetApp hands it out,
 * and the default InitInstance and ExitInstance just report success.
 */
#include "ui/platform/app.h"

#include "ui/platform/icons.h"

#include <QtGlobal>

static CWinApp *s_app = nullptr;

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName ? lpszAppName : "ZUNT") { s_app = this; }

CWinApp::~CWinApp()
{
    // A later object may have taken the slot, which then stays.
    if (s_app == this)
        s_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIconResource(nIDResource); }

CWinApp *AfxGetApp() { return s_app; }

std::string ToolkitVersion() { return std::string("Qt ") + qVersion(); }
