#include "ui/app/main_app.h"

#include "ui/app/main_dlg.h"


BOOL CMainApp::InitInstance()
{
    Enable3dControls();
    {
        CMainDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
    }
    m_pMainWnd = nullptr;
    // The dialog has closed: end the program instead of running a message loop.
    return FALSE;
}
