// The range marks of the main dialog: [ and ] (or the context menu) set the
// start and the end at the shown frame, "Clear range" drops them and "Save
// range ..." saves the frames a cut keeps of them as a file of the source's
// kind. The status line names the marked range and, when it differs, the
// range that will be saved; the list marks its lines in the margin.
#include <string>

#include "cut/cut.h"
#include "present/status_text.h"
#include "ui/app/main_dlg.h"
#include "ui/app/progress_status.h"
#include "ui/app/resource.h"
#include "ui/platform/file_dialog.h"

bool CMainDlg::InRange(int frame) const
{
    return m_nRangeFirst >= 0 && frame >= m_nRangeFirst && frame <= m_nRangeLast;
}

bool CMainDlg::HasRange() const { return m_pInfo && m_nRangeFirst >= 0; }

void CMainDlg::ClearRange()
{
    m_nRangeFirst = m_nRangeLast = -1;
}

std::string CMainDlg::RangeStatus() const
{
    if (!HasRange())
        return "";
    KeptRange range;
    std::string error = FindKeptRange(m_pInfo->picIndex, m_pInfo->picCount, m_nRangeFirst, m_nRangeLast, &range);
    if (!error.empty())
        return "Range " + std::to_string(m_nRangeFirst) + "-" + std::to_string(m_nRangeLast) + ": " + error;
    return RangeStatusText(m_nRangeFirst, m_nRangeLast, range);
}

void CMainDlg::RangeChanged()
{
    if (HasRange())
        SetStatus(RangeStatus().c_str());
    else
        ShowFrameStatus();
    m_list.Invalidate();
}

void CMainDlg::OnSetRangeStart()
{
    if (!m_pInfo || m_list.m_nCount <= 0)
        return;
    int frame = SelectedFrame();
    m_nRangeFirst = frame;
    if (m_nRangeLast < frame)
        m_nRangeLast = frame;
    RangeChanged();
}

void CMainDlg::OnSetRangeEnd()
{
    if (!m_pInfo || m_list.m_nCount <= 0)
        return;
    int frame = SelectedFrame();
    m_nRangeLast = frame;
    if (m_nRangeFirst < 0 || m_nRangeFirst > frame)
        m_nRangeFirst = frame;
    RangeChanged();
}

void CMainDlg::OnClearRange()
{
    ClearRange();
    RangeChanged();
}

void CMainDlg::OnSaveRange()
{
    StopPlay();
    if (!HasRange())
        return;
    KeptRange range;
    std::string error = FindKeptRange(m_pInfo->picIndex, m_pInfo->picCount, m_nRangeFirst, m_nRangeLast, &range);
    if (!error.empty()) {
        MessageBox(error.c_str(), "Error", MB_OK);
        return;
    }
    std::string suggested = CutName(m_pInfo->path, range);
    std::string folder = FolderOf(suggested);
    size_t dot = suggested.rfind('.');
    std::string ext = dot != std::string::npos && dot > folder.size() + 1 ? suggested.substr(dot + 1) : "";
    std::string filter = (ext.empty() ? "" : "Same kind (*." + ext + ")|*." + ext + "|") + "All Files (*)|*||";
    CFileDialog dlg(FALSE, ext.empty() ? nullptr : ext.c_str(), suggested.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    filter.c_str(), this);
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    if (dlg.DoModal() != IDOK || !m_pInfo)
        return;
    std::string path(dlg.GetPathName());
    {
        CProgressStatus progress(this, "Saving range ...");
        error = CutMPEG(m_nRangeFirst, m_nRangeLast, path.c_str(), &range);
    }
    if (error == kCutCancelled) {
        SetStatus(kCutCancelled);
        return;
    }
    if (!error.empty()) {
        RangeChanged();
        MessageBox(error.c_str(), "Error", MB_OK);
        return;
    }
    std::string name = path.substr(path.rfind('/') + 1);
    SetStatus(("Wrote " + name + ", " + KeptRangeText(range)).c_str());
}
