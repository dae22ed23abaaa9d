// The main dialog (template 102): frame list, frame picture, status line
// and the buttons that load, inform, demultiplex and exit.
#pragma once

#include <string>

#include "analysis/mpeg_info.h"
#include "ui/app/frame_list.h"
#include "ui/platform/controls.h"
#include "ui/platform/dialog.h"

// The frame picture; the frame sink gives it its bitmap.
class CFramePicture : public CStatic {};

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd *pParent = nullptr);
    ~CMainDlg() override;

    // 0: loaded (possibly with a warning); -1: error.
    int LoadVideo(const char *path);
    void SetStatus(LPCTSTR text);

    MpegInfo *m_pInfo;
    CFrameList m_list;
    CFramePicture m_picture;
    HICON m_hIcon;
    CString m_strCaption;   // the template's caption, without a file name
    std::string m_strLastPath;  // the file last given to LoadVideo

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void OnContextMenu(CWnd *pWnd, CPoint point);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnLoad();
    void OnInfo();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnSaveTga();
    // Toggles an interlaced frame's fields stacked instead of woven.
    void OnShowFields();
    void OnDemux();
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    BOOL OnHelpInfo(HELPINFO *pHelpInfo);
    void OnAbout();

private:
    void ShowNoFile();

    DECLARE_MESSAGE_MAP()
};

extern CMainDlg *g_pMainDlg;

// The open-file dialog's filter: every kind of file the program reads.
extern const char kOpenFilter[];
