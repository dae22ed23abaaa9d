// The main dialog (template 102): frame list, frame picture, status line
// and the buttons that load, inform, demultiplex and exit.
#pragma once

#include <string>
#include <vector>

#include "analysis/mpeg_info.h"
#include "present/frame_sink.h"
#include "ui/app/frame_list.h"
#include "ui/app/frame_player.h"
#include "ui/app/picture_view.h"
#include "ui/platform/controls.h"
#include "ui/platform/dialog.h"

class CMenu;

// The frame picture; the frame sink gives it its bitmap.
class CFramePicture : public CStatic {};

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd *pParent = nullptr);
    ~CMainDlg() override;

    // 0: loaded (possibly with a warning); -1: error.
    int LoadVideo(const char *path);
    void SetStatus(LPCTSTR text);
    // "Frame 12 of 100, B, 0:00:12" for the frame shown, else "Ready.".
    void ShowFrameStatus();
    // text, followed by the marked range when there is one.
    void SetFrameStatus(const char *text);
    // A file is loaded, possibly with a warning; not after a failed load.
    bool FileLoaded() const;
    // The picture got a bitmap of another size: the layout follows.
    void PictureChanged();
    // Grows the window until the whole frame shows, within the work area.
    void FitToFrame();

    MpegInfo *m_pInfo;
    FrameSink m_frameSink;  // the host callback's end: assembles the frames shown
    CFrameList m_list;
    CFramePicture m_picture;
    CPictureView m_view;  // holds m_picture; scrolls a frame larger than itself
    HICON m_hIcon;
    CString m_strCaption;   // the template's caption, without a file name
    std::string m_strLastPath;  // the file last given to LoadVideo
    CFramePlayer m_player;      // Space: playing from the shown frame

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;

    void OnContextMenu(CWnd *pWnd, CPoint point);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnLoad();
    void OnInfo();
    void OnLButtonDown(UINT nFlags, CPoint point);
    // Saves the shown frame as PNG or TGA (by the name or the filter chosen).
    void OnSaveTga();
    void OnCopyFrame();
    // Ctrl+Q: as the close box.
    void OnAppExit();
    // Exit and the close box: the settings are saved first.
    void OnOK() override;
    void OnCancel() override;
    // Toggles an interlaced frame's fields stacked instead of woven.
    void OnShowFields();
    void OnDemux();
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO *lpMMI);
    BOOL OnHelpInfo(HELPINFO *pHelpInfo);
    void OnAbout();
    void OnGotoFrame();
    void OnPictureClicked();
    // Stepping and playing (frame_steps.cpp).
    void OnNextFrame();
    void OnPrevFrame();
    void OnNextIFrame();
    void OnPrevIFrame();
    void OnPlay();
    void OnTimer(UINT_PTR nIDEvent);
    void StopPlay();
    // The "Bitrate" window for the loaded file (ui/app/bitrate_window.cpp).
    void OnBitrate();
    // Range marks and "Save range ..." (ui/app/range_marks.cpp).
    void OnSetRangeStart();
    void OnSetRangeEnd();
    void OnClearRange();
    void OnSaveRange();

public:
    // Whether frame lies in the marked range; whether a range is marked.
    bool InRange(int frame) const;
    bool HasRange() const;
    // "Range 1234-2345, saves 1230-2347 (1118 frames)"; empty without marks.
    std::string RangeStatus() const;
    void ClearRange();
    int m_nRangeFirst = -1, m_nRangeLast = -1;  // the marks, -1 for none
    int m_nShownFrame = -1;  // the frame the picture control shows, -1 for none

protected:
    void RangeChanged();

private:
    // The window's remembered place, size and "Show fields" (main_settings.cpp).
    void RestoreSettings();
    void SaveSettings();
    // Where the open dialog starts: the last file's folder, in this run or before.
    std::string StartFolder() const;
    // Fills the menu's "Recent" submenu.
    void AppendRecentMenu(CMenu *pPopup);
    void OpenRecent(int i);
    void ShowNoFile();
    int SelectedFrame() const;
    // Stops playing and chooses line frame, when the list has it.
    void StepTo(int frame);
    // The template's geometry in pixels, taken once the controls exist.
    void InitLayout();
    void LayoutControls(int cx, int cy);
    CSize PictureSize() const;
    HACCEL m_hAccel = nullptr;  // the window's keys (resource IDR_MAINFRAME)
    CRect m_rcClient0, m_rcList0, m_rcBar0, m_rcGroup0, m_rcStatus0, m_rcView0;
    static constexpr int kButtons = 4;  // Exit, Load, Info, Demux
    CRect m_rcButton0[kButtons];

    DECLARE_MESSAGE_MAP()
};

extern CMainDlg *g_pMainDlg;

// The files loaded last, newest first, as remembered between runs.
std::vector<std::string> RecentFiles();
// A load succeeded: path heads the recent files, its folder is the last.
void RememberLoadedFile(const std::string &path);

// The open-file dialog's filter: every kind of file the program reads.
extern const char kOpenFilter[];
// The save dialog's filter: PNG first, then TGA.
extern const char kSaveFilter[];
// The name the save dialog suggests for frame of source: NAME_01234.png in
// the source's folder.
std::string SuggestedFrameName(const char *source, int frame);
