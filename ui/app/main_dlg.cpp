#include "ui/app/main_dlg.h"

#include <cstring>
#include <string>

#include "analysis/analysis.h"
#include "decoder/decoder.h"
#include "demux/demux.h"
#include "demux/program_split.h"
#include "present/frame_label.h"
#include "ui/app/about_dlg.h"
#include "ui/app/frame_sink_host.h"
#include "ui/app/progress_status.h"
#include "ui/app/resource.h"
#include "present/frame_sink.h"
#include "present/status_text.h"
#include "ui/platform/app.h"
#include "ui/platform/drop.h"
#include "ui/platform/file_dialog.h"
#include "ui/platform/gdi.h"
#include "ui/platform/keys.h"
#include "ui/platform/menu.h"

CMainDlg *g_pMainDlg = nullptr;

// "All Files" is "*": "*.*" would hide names without a dot.
const char kOpenFilter[] =
    "MPEG Files (*.mpg;*.mpeg;*.m1v;*.m2v;*.mpv;*.m1p;*.vob;*.m2p;*.dat;*.ts;*.m2t;*.m2ts;*.mts;*.mod;*.tod)|"
    "*.mpg;*.mpeg;*.m1v;*.m2v;*.mpv;*.m1p;*.vob;*.m2p;*.dat;*.ts;*.m2t;*.m2ts;*.mts;*.mod;*.tod|All Files (*)|*||";

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
    ON_WM_CONTEXTMENU()
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_VSCROLL()
    ON_BN_CLICKED(IDC_LOAD, OnLoad)
    ON_BN_CLICKED(IDC_INFO, OnInfo)
    ON_WM_LBUTTONDOWN()
    ON_COMMAND(ID_SAVE_TGA, OnSaveTga)
    ON_COMMAND(ID_SHOW_FIELDS, OnShowFields)
    ON_COMMAND(ID_COPY_FRAME, OnCopyFrame)
    ON_BN_CLICKED(IDC_DEMUX, OnDemux)
    ON_WM_MOUSEWHEEL()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_HELPINFO()
    ON_COMMAND(ID_APP_ABOUT, OnAbout)
    ON_COMMAND(ID_GOTO_FRAME, OnGotoFrame)
    ON_COMMAND(ID_FILE_OPEN, OnLoad)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_STN_CLICKED(IDC_PICTURE_VIEW, OnPictureClicked)
    ON_COMMAND(ID_NEXT_FRAME, OnNextFrame)
    ON_COMMAND(ID_PREV_FRAME, OnPrevFrame)
    ON_COMMAND(ID_NEXT_IFRAME, OnNextIFrame)
    ON_COMMAND(ID_PREV_IFRAME, OnPrevIFrame)
    ON_COMMAND(ID_PLAY, OnPlay)
    ON_WM_TIMER()
    ON_COMMAND(ID_BITRATE, OnBitrate)
    ON_COMMAND(ID_RANGE_START, OnSetRangeStart)
    ON_COMMAND(ID_RANGE_END, OnSetRangeEnd)
    ON_COMMAND(ID_RANGE_CLEAR, OnClearRange)
    ON_COMMAND(ID_RANGE_SAVE, OnSaveRange)
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd *pParent) : CDialog(IDD_MAIN, pParent)
{
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr;
    m_pInfo = nullptr;
    g_pMainDlg = this;
    InstallWindowHooks();
}

CMainDlg::~CMainDlg()
{
    if (m_pInfo)
        ReleaseMPEG(m_pInfo);
    m_frameSink.FreeBuffer();
}

void CMainDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDC_PICTURE, m_picture);
}

BOOL CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    InitFrameBitmapHeader();

    if (CMenu *pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    GetWindowText(m_strCaption);

    m_list.SetScrollBar(GetDlgItem(IDC_SCROLLBAR));
    m_hAccel = LoadAccelerators(IDR_MAINFRAME);
    InitLayout();
    RestoreSettings();
    SetStatus("use Load or Drag 'n Drop to load file");
    return TRUE;
}

void CMainDlg::SetStatus(LPCTSTR text) { SetDlgItemText(IDC_STATUS, text); }

bool CMainDlg::FileLoaded() const
{
    // An error text (not blank-led) means the load failed.
    return m_pInfo && (m_pInfo->message[0] == '\0' || m_pInfo->message[0] == ' ');
}

void CMainDlg::ShowFrameStatus()
{
    char status[80];
    bool shown = m_pInfo && m_nShownFrame >= 0 && m_nShownFrame < m_pInfo->picCount;
    if (shown)
        FormatFrameStatus(status, m_pInfo, m_nShownFrame);
    SetFrameStatus(shown ? status : "Ready.");
}

void CMainDlg::SetFrameStatus(const char *text)
{
    // A marked range stays named while frames are shown.
    SetStatus(HasRange() ? (std::string(text) + "; " + RangeStatus()).c_str() : text);
}

BOOL CMainDlg::PreTranslateMessage(MSG *pMsg)
{
    // While playing, Esc stops the play (and not the program); any other
    // key but Space stops it before it does what it does.
    if (m_player.Playing() && pMsg->message == WM_KEYDOWN && pMsg->wParam != VK_SPACE) {
        StopPlay();
        if (pMsg->wParam == VK_ESCAPE)
            return TRUE;
    }
    if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    // Enter and Esc never close the main window: a stray one (say right
    // after a box was closed with it) would lose the user's place. Exit,
    // Alt+F4, the close box and Ctrl+Q do. Enter still presses a focused
    // button other than Exit.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        CWnd *target = pMsg->hwnd ? CWnd::FromHandle(pMsg->hwnd) : nullptr;
        return !(dynamic_cast<CButton *>(target) && target->GetDlgCtrlID() != IDOK);
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CMainDlg::OnAppExit() { SendMessage(WM_CLOSE); }

void CMainDlg::OnGotoFrame() { m_list.AskGotoFrame(); }

// A click on the frame gives the keys back to the list.
void CMainDlg::OnPictureClicked()
{
    if (m_pInfo)
        m_list.SetFocus();
}

// Nothing of the file before may stay on screen: its frame, its name.
void CMainDlg::ShowNoFile()
{
    if (HBITMAP previous = m_picture.SetBitmap(nullptr))
        DeleteObject(previous);
    SetWindowText(m_strCaption);
}

int CMainDlg::LoadVideo(const char *path)
{
    StopPlay();
    ClearRange();
    if (m_pInfo) {
        ReleaseMPEG(m_pInfo);
        m_frameSink.Receive(kHostReleaseFrame, nullptr, nullptr);
    }
    ShowNoFile();
    m_strLastPath = path;
    // A fatal decoder error while the first headers are read shows its box
    // and fails this load only.
    MpegInfo *loaded = nullptr;
    bool analysed;
    {
        CProgressStatus progress(this, "Loading video ...");
        analysed = DecoderGuarded([&] { loaded = AnalyzeMPEG(path, m_frameSink.Callback()); });
    }
    m_pInfo = analysed ? loaded : currentInfo;
    if (analysed && !strcmp(m_pInfo->message, kLoadCancelled)) {
        // Stopped by the user: no file is loaded, and that is no error.
        ReleaseMPEG(m_pInfo);
        m_pInfo = nullptr;
        m_list.SetRecord(nullptr);
        m_list.SetLineCount(0);
        SetStatus(kLoadCancelled);
        return -1;
    }
    m_list.SetRecord(m_pInfo);
    SetStatus("Ready.");
    if (!analysed) {
        m_list.SetLineCount(0);
        return -1;
    }
    if (m_pInfo->message[0] != '\0') {
        if (m_pInfo->message[0] != ' ') {
            // Nothing of a failed record may be listed or decoded.
            m_list.SetLineCount(0);
            MessageBox(m_pInfo->message, "Error", MB_OK);
            return -1;
        }
        MessageBox(m_pInfo->message, "Warning", MB_OK);
    }
    SetWindowText(WindowCaption(m_strCaption, path).c_str());
    RememberLoadedFile(path);
    m_list.SetLineCount(m_pInfo->picCount);
    m_list.OnLButtonDown(0, CPoint(20, 10));
    FitToFrame();
    // The keys step through the frames from here on.
    m_list.SetFocus();
    return 0;
}

void CMainDlg::OnLoad()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kOpenFilter, this);
    // Where the last file came from, rather than the working directory.
    std::string folder = StartFolder();
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    if (dlg.DoModal() == IDOK)
        LoadVideo(dlg.GetPathName());
}

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) >= ID_RECENT_FIRST && LOWORD(wParam) < ID_RECENT_FIRST + kRecentFileCount) {
        OpenRecent(LOWORD(wParam) - ID_RECENT_FIRST);
        return 0;
    }
    if (message == WM_DROPFILES) {
        // The whole path, however long: a cut one names another file.
        UINT length = DragQueryFileA((HDROP)wParam, 0, nullptr, 0);
        std::string path(length + 1, '\0');
        DragQueryFileA((HDROP)wParam, 0, path.data(), length + 1);
        LoadVideo(path.c_str());
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CMainDlg::OnDemux()
{
    StopPlay();
    if (!FileLoaded()) {
        MessageBox("no file available", "Error", MB_OK);
        return;
    }
    // Files already at the outputs' names are replaced only when the user says so.
    std::vector<SplitStream> outputs;
    DemuxResult result;
    {
        CProgressStatus progress(this, "Demultiplexing video/audio ...");
        result = ListDemuxOutputs(&outputs);
        // Esc while the outputs are looked for stops the split too.
        if (progress.Cancelled())
            result = kDemuxCancelled;
    }
    if (!result.Text()) {
        std::vector<std::string> paths;
        for (const SplitStream &s : outputs)
            paths.push_back(s.path);
        std::vector<std::string> existing = ExistingPaths(paths);
        if (!existing.empty() &&
            MessageBox(ReplaceQuestion(existing).c_str(), "Demux", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            ShowFrameStatus();
            return;
        }
        CProgressStatus progress(this, "Demultiplexing video/audio ...");
        result = DemuxMPEG();
    }
    if (result.Cancelled()) {
        SetStatus(kDemuxCancelled);
        return;
    }
    if (result.Text()) {
        // The frame is still shown: the status line says which.
        ShowFrameStatus();
        MessageBox(result.Text(), "Error", MB_OK);
        return;
    }
    SetStatus(SplitStatus(result.written).c_str());
}

void CMainDlg::OnAbout()
{
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}

void CMainDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
        OnAbout();
    else
        CDialog::OnSysCommand(nID, lParam);
}

// F1: the about box, which under a window manager that keeps Alt+Space for
// itself is not reachable through the window menu.
BOOL CMainDlg::OnHelpInfo(HELPINFO *)
{
    OnAbout();
    return TRUE;
}

void CMainDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CPaintDC dc(this);
    }
}

HCURSOR CMainDlg::OnQueryDragIcon() { return (HCURSOR)m_hIcon; }

void CMainDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar)
{
    m_list.OnScroll(nSBCode, nPos, pScrollBar);
}

void CMainDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd *pChild = ChildWindowFromPoint(point);
    if (!m_pInfo || !pChild)
        return;
    ClientToScreen(&point);
    CRect rect;
    pChild->GetWindowRect(&rect);
    point.x -= rect.left;
    point.y -= rect.top;
    if (pChild == &m_list) {
        m_list.SetFocus();
        m_list.OnLButtonDown(nFlags, point);
    }
}

BOOL CMainDlg::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    // The wheel over the list or its bar scrolls like the bar's line steps.
    CWnd *pBar = GetDlgItem(IDC_SCROLLBAR);
    CRect list, bar, view;
    m_list.GetWindowRect(&list);
    if (pBar)
        pBar->GetWindowRect(&bar);
    m_view.GetWindowRect(&view);
    // As many lines per notch as the platform's setting says, or a page.
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Over the picture it moves a frame larger than its view.
    if (view.PtInRect(pt)) {
        m_view.WheelScroll(zDelta / WHEEL_DELTA, lines, (nFlags & MK_SHIFT) != 0);
        return TRUE;
    }
    if (!list.PtInRect(pt) && !(pBar && bar.PtInRect(pt)))
        return FALSE;
    int perNotch = lines == WHEEL_PAGESCROLL ? m_list.VisibleLines() : (int)lines;
    int steps = zDelta / WHEEL_DELTA * perNotch;
    for (; steps != 0; steps += steps > 0 ? -1 : 1)
        m_list.OnScroll(steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0, static_cast<CScrollBar *>(pBar));
    return TRUE;
}
