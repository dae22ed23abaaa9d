// The main dialog's size and layout: the template's layout at the
// template's size; a larger window gives the frame picture's view the room
// below the status line and the frame list whatever height the frame does
// not need. After a load the window takes the size at which the whole frame
// shows at 1:1, as far as the screen's work area allows and never below the
// template's; the view scrolls the rest.
#include <algorithm>

#include "ui/app/main_dlg.h"
#include "ui/app/resource.h"

namespace {

// The buttons in the window's top-right corner.
constexpr int kButtonIds[] = {IDOK, IDC_LOAD, IDC_INFO, IDC_DEMUX};

CRect ChildRect(CWnd *dialog, CWnd *child)
{
    CRect r;
    if (child) {
        child->GetWindowRect(&r);
        dialog->ScreenToClient(&r);
    }
    return r;
}

void Place(CWnd *w, const CRect &r)
{
    if (w)
        w->MoveWindow(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

void CMainDlg::InitLayout()
{
    GetClientRect(&m_rcClient0);
    m_rcList0 = ChildRect(this, &m_list);
    m_rcBar0 = ChildRect(this, GetDlgItem(IDC_SCROLLBAR));
    m_rcGroup0 = ChildRect(this, GetDlgItem(IDC_STATUS_GROUP));
    m_rcStatus0 = ChildRect(this, GetDlgItem(IDC_STATUS));
    for (int i = 0; i < kButtons; i++)
        m_rcButton0[i] = ChildRect(this, GetDlgItem(kButtonIds[i]));
    CRect picture = ChildRect(this, &m_picture);
    // The view reaches from the picture's corner to the client's edges.
    m_rcView0 = CRect(picture.left, picture.top, m_rcClient0.right, m_rcClient0.bottom);
    m_view.Create(this, m_rcView0, IDC_PICTURE_VIEW);
    m_view.Hold(&m_picture);
}

CSize CMainDlg::PictureSize() const
{
    // Before the first frame the picture has no size of its own.
    if (!m_picture.GetBitmap())
        return CSize(0, 0);
    CRect r;
    m_picture.GetWindowRect(&r);
    return CSize(r.Width(), r.Height());
}

void CMainDlg::LayoutControls(int cx, int cy)
{
    if (!m_view.m_hWnd)
        return;
    CSize picture = PictureSize();
    // Height beyond the template's that the picture leaves over.
    int beyond = std::max(0, cy - m_rcClient0.Height());
    int below = picture.cy > 0 ? picture.cy + m_rcView0.left : 0;  // the frame and its margin
    int spare = std::max(0, cy - m_rcView0.top - below);
    int grow = std::min(beyond, spare);
    // A wider window moves the buttons to its right edge and widens the
    // status line with it.
    int wider = std::max(0, cx - m_rcClient0.Width());
    CRect list = m_rcList0, bar = m_rcBar0, group = m_rcGroup0, status = m_rcStatus0;
    list.bottom += grow;
    bar.bottom += grow;
    group.top += grow;
    group.bottom += grow;
    group.right += wider;
    status.top += grow;
    status.bottom += grow;
    status.right += wider;
    for (int i = 0; i < kButtons; i++) {
        CRect button = m_rcButton0[i];
        button.OffsetRect(wider, 0);
        Place(GetDlgItem(kButtonIds[i]), button);
    }
    Place(&m_list, list);
    Place(GetDlgItem(IDC_SCROLLBAR), bar);
    Place(GetDlgItem(IDC_STATUS_GROUP), group);
    Place(GetDlgItem(IDC_STATUS), status);
    int top = m_rcView0.top + grow;
    Place(&m_view, CRect(m_rcView0.left, top, std::max(m_rcView0.left, cx), std::max(top, cy)));
    m_view.Layout();
    m_list.UpdateScrollRange();
}

void CMainDlg::OnSize(UINT, int cx, int cy) { LayoutControls(cx, cy); }

// Never smaller than the template, so the buttons and the status line stay
// in reach of the grip.
void CMainDlg::OnGetMinMaxInfo(MINMAXINFO *lpMMI)
{
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    lpMMI->ptMinTrackSize.x = m_rcClient0.Width() + window.Width() - client.Width();
    lpMMI->ptMinTrackSize.y = m_rcClient0.Height() + window.Height() - client.Height();
}

void CMainDlg::PictureChanged()
{
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
}

void CMainDlg::FitToFrame()
{
    CSize picture = PictureSize();
    CRect window, client, work;
    GetWindowRect(&window);
    GetClientRect(&client);
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        return;
    // The size this frame needs, never smaller than the template and never
    // past the work area. The picture gets the template's left margin on
    // its right and below it too, where the sizing grip sits.
    int frameW = window.Width() - client.Width(), frameH = window.Height() - client.Height();
    int margin = m_rcView0.left;
    int cx = std::max(m_rcClient0.Width(), (int)(m_rcView0.left + picture.cx + margin));
    int cy = std::max(m_rcClient0.Height(), (int)(m_rcView0.top + picture.cy + margin));
    cx = std::min(cx, std::max(m_rcClient0.Width(), work.Width() - frameW));
    cy = std::min(cy, std::max(m_rcClient0.Height(), work.Height() - frameH));
    if (cx == client.Width() && cy == client.Height())
        return;
    int w = cx + frameW, h = cy + frameH;
    int x = std::max((int)work.left, std::min((int)window.left, (int)work.right - w));
    int y = std::max((int)work.top, std::min((int)window.top, (int)work.bottom - h));
    MoveWindow(x, y, w, h);
    PictureChanged();
}
