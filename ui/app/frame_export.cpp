// The main dialog's context menu: "Save frame ...", "Copy frame" and
// "Show fields".
#include <cstdio>
#include <string>

#include "decoder/decoder.h"
#include "ui/app/main_dlg.h"
#include "ui/app/resource.h"
#include "present/frame_sink.h"
#include "present/image_writer.h"
#include "present/status_text.h"
#include "ui/platform/clipboard.h"
#include "ui/platform/file_dialog.h"
#include "ui/platform/menu.h"
#include "ui/platform/profile.h"

// Builds the menu anew at each call, so the enabled and checked states are worked out from the
// present frame, file and range and need no updating elsewhere.
void CMainDlg::OnContextMenu(CWnd *, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_POPUP))
        return;
    CMenu *pPopup = menu.GetSubMenu(0);
    CWnd *pWndPopupOwner = this;
    // Climbs from child windows to the first one without WS_CHILD, which then owns the popup.
    while (pWndPopupOwner->GetStyle() & WS_CHILD)
        pWndPopupOwner = pWndPopupOwner->GetParent();
    // Saving and copying need decoded pixels, while the range's ends below need only a loaded
    // file.
    for (UINT id : {ID_SAVE_TGA, ID_COPY_FRAME})
        pPopup->EnableMenuItem(id, FrameBuffer ? MF_BYCOMMAND | MF_ENABLED : MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    for (UINT id : {ID_RANGE_START, ID_RANGE_END})
        pPopup->EnableMenuItem(id, m_pInfo ? MF_BYCOMMAND | MF_ENABLED : MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    for (UINT id : {ID_RANGE_CLEAR, ID_RANGE_SAVE})
        pPopup->EnableMenuItem(id, HasRange() ? MF_BYCOMMAND | MF_ENABLED : MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    // Only an interlaced frame has fields to show apart.
    pPopup->EnableMenuItem(ID_SHOW_FIELDS, FrameBuffer && m_frameSink.LastFrameInterlaced() ? MF_BYCOMMAND | MF_ENABLED
                                                                                : MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    pPopup->CheckMenuItem(ID_SHOW_FIELDS,
                          MF_BYCOMMAND | (m_frameSink.GetFieldLayout() == FieldLayout::Stacked ? MF_CHECKED : MF_UNCHECKED));
    AppendRecentMenu(pPopup);
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, pWndPopupOwner);
    menu.DestroyMenu();
}

const char kSaveFilter[] = "PNG Files (*.png)|*.png|TGA Files (*.tga)|*.tga|All Files (*)|*||";

// Puts the frame's number after the source's name, in the same folder: "/v/clip.m2v" and frame 7
// give "/v/clip_00007.png". A negative frame counts as 0.
std::string SuggestedFrameName(const char *source, int frame)
{
    std::string path = source, folder = FolderOf(path);
    // The root folder already ends in its slash, so one character is skipped there; for other
    // folders the separator is skipped too.
    std::string name = folder.empty() ? path : path.substr(folder == "/" ? 1 : folder.size() + 1);
    size_t dot = name.rfind('.');
    // A dot in first place starts a hidden file's name, not an extension, and is kept.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    // Just large enough for the highest int: "_2147483647.png" is 15 characters and the
    // terminator.
    char number[16];
    snprintf(number, sizeof number, "_%05d.png", frame < 0 ? 0 : frame);
    return (folder.empty() ? "" : folder == "/" ? "/" : folder + "/") + name + number;
}

void CMainDlg::OnSaveTga()
{
    if (!FrameBuffer)
        return;
    std::string suggested = SuggestedFrameName(m_pInfo ? m_pInfo->path : "frame", m_list.m_nSelected);
    // A named variable because the dialog gets only a pointer into it, which must stay valid until
    // DoModal returns.
    std::string folder = FolderOf(suggested);
    CFileDialog dlg(FALSE, "png", suggested.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, this);
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    // The buffer is tested again because messages are handled while the dialog is open, so the
    // test above may no longer hold.
    if (dlg.DoModal() != IDOK || !FrameBuffer)
        return;
    // The buffer's own size: it is what the pixels fill. The loaded file is
    // never replaced, and a failed write leaves the chosen file as it was.
    std::string path(dlg.GetPathName());
    // A null result means the image was written; otherwise it is the text for the message box.
    if (const char *error = WriteImage(path.c_str(), FrameBuffer, m_frameSink.Width(), m_frameSink.Height(), DecoderInput().fd))
        MessageBox(("Cannot write " + path + ":\n" + error).c_str(), "Error", MB_OK);
}

void CMainDlg::OnCopyFrame()
{
    SetClipboardImage(FrameBuffer, m_frameSink.Width(), m_frameSink.Height());
}

void CMainDlg::OnShowFields()
{
    // Switched before the line is selected again below, since that decodes the frame anew and the
    // sink must have the new layout by then.
    m_frameSink.SetFieldLayout(m_frameSink.GetFieldLayout() == FieldLayout::Stacked ? FieldLayout::Woven
                                                                                    : FieldLayout::Stacked);
    WriteProfileInt("View", "ShowFields", m_frameSink.GetFieldLayout() == FieldLayout::Stacked);
    // The shown frame again, in the other layout.
    if (m_pInfo && m_list.m_nSelected >= 0 && m_list.m_nSelected < m_list.m_nCount)
        m_list.SelectLine(m_list.m_nSelected);
}
