/*
 * Parses the typed text into a frame number and closes the box with IDOK only when that succeeds.
 */
#include "ui/app/goto_dlg.h"

#include <cstdio>

#include "present/frame_label.h"

void CGotoDlg::OnOK()
{
    CString text;
    GetDlgItemText(IDC_GOTO_TEXT, text);
    int frame;
    if (!ParseFrameTarget(text, m_pInfo, &frame)) {
        char message[160];
        snprintf(message, sizeof message, "Type a frame number from 0 to %d, or a time as the list shows it (m:ss:ff).",
                 (int)m_pInfo->picCount - 1);
        MessageBox(message, "Go to frame", MB_OK);
        return;
    }
    // Until a text has parsed, m_nFrame keeps its -1.
    m_nFrame = frame;
    EndDialog(IDOK);
}
