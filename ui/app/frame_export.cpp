// The main dialog's context menu: "Save TGA" and "Show fields".
#include <string>

#include "decoder/decoder.h"
#include "ui/app/main_dlg.h"
#include "ui/app/resource.h"
#include "present/frame_sink.h"
#include "present/image_writer.h"
#include "ui/platform/file_dialog.h"
#include "ui/platform/menu.h"

void CMainDlg::OnContextMenu(CWnd *, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_POPUP))
        return;
    CMenu *pPopup = menu.GetSubMenu(0);
    CWnd *pWndPopupOwner = this;
    while (pWndPopupOwner->GetStyle() & WS_CHILD)
        pWndPopupOwner = pWndPopupOwner->GetParent();
    pPopup->EnableMenuItem(ID_SAVE_TGA, FrameBuffer ? MF_BYCOMMAND | MF_ENABLED
                                                    : MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    pPopup->CheckMenuItem(ID_SHOW_FIELDS,
                          MF_BYCOMMAND | (GetFieldLayout() == FieldLayout::Stacked ? MF_CHECKED : MF_UNCHECKED));
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, pWndPopupOwner);
    menu.DestroyMenu();
}

void CMainDlg::OnSaveTga()
{
    CFileDialog dlg(FALSE, "TGA", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "TGA Files (*.tga)|*.tga|All Files (*.*)|*.*||", this);
    if (dlg.DoModal() != IDOK || !FrameBuffer)
        return;
    // The buffer's own size: it is what the pixels fill. The loaded file is
    // never replaced, and a failed write leaves the chosen file as it was.
    std::string path(dlg.GetPathName());
    if (const char *error = WriteImage(path.c_str(), FrameBuffer, FrameBufferWidth(), FrameBufferHeight(), DecoderInput().fd))
        MessageBox(("Cannot write " + path + ":\n" + error).c_str(), "Error", MB_OK);
}

void CMainDlg::OnShowFields()
{
    SetFieldLayout(GetFieldLayout() == FieldLayout::Stacked ? FieldLayout::Woven : FieldLayout::Stacked);
    // The shown frame again, in the other layout.
    if (m_pInfo && m_list.m_nSelected >= 0 && m_list.m_nSelected < m_list.m_nCount)
        m_list.SelectLine(m_list.m_nSelected);
}
