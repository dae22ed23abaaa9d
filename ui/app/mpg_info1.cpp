/*
 * Shows the information sheet. CMainDlg::OnInfo puts two pages of one class on a modal property
 * sheet and gives both the same record, and each page writes its own text lines while it
 * initialises. The title decides what a page shows, so title and record have to be set before the
 * sheet runs.
 */
#include "ui/app/mpg_info1.h"

#include <cstring>

#include "ui/app/main_dlg.h"
#include "ui/app/resource.h"
#include "present/sheet_text.h"

IMPLEMENT_DYNCREATE(CMpgInfo1, CPropertyPage)

CMpgInfo1::CMpgInfo1() : CPropertyPage(IDD_INFO), m_pInfo(nullptr) {}

CMpgInfo1::~CMpgInfo1() = default;

void CMpgInfo1::DoDataExchange(CDataExchange *pDX) { CPropertyPage::DoDataExchange(pDX); }

BOOL CMpgInfo1::OnInitDialog()
{
    // Without a record, as when no file is loaded, the page sets none of its lines.
    if (m_pInfo) {
        char lines[4][80];
        FormatSheetLines(lines, m_pInfo, m_psp.pszTitle ? m_psp.pszTitle : "");
        SetDlgItemText(IDC_LINE1, lines[0]);
        SetDlgItemText(IDC_LINE2, lines[1]);
        SetDlgItemText(IDC_LINE3, lines[2]);
        SetDlgItemText(IDC_LINE4, lines[3]);
        char container[80] = "";
        // The "General" page gets an empty fifth line; a page with another title, or with none,
        // gets the container text.
        if (strcmp(m_psp.pszTitle ? m_psp.pszTitle : "", "General") != 0)
            FormatContainerLine(container);
        SetDlgItemText(IDC_LINE5, container);
    }
    CPropertyPage::OnInitDialog();
    return TRUE;
}

void CMainDlg::OnInfo()
{
    StopPlay();
    // A record whose load failed is no file: nothing of it is shown.
    MpegInfo *info = FileLoaded() ? m_pInfo : nullptr;
    CPropertySheet sheet(info ? info->path : "No video loaded!", nullptr, 0);
    CMpgInfo1 general;
    CMpgInfo1 details;
    general.m_psp.pszTitle = "General";
    general.m_psp.dwFlags |= PSP_USETITLE;
    general.m_psp.dwFlags &= ~PSP_HASHELP;
    general.m_pInfo = info;
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    details.m_psp.pszTitle = "Details";
    details.m_psp.dwFlags |= PSP_USETITLE;
    details.m_psp.dwFlags &= ~PSP_HASHELP;
    details.m_pInfo = info;
    sheet.AddPage(&general);
    sheet.AddPage(&details);
    sheet.DoModal();
}
