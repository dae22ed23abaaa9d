/*
 * Builds a dialog window from its template and runs it modally. DoModal creates the window and its
 * controls, attaches this object and hands OnInitDialog to RunModalWindow as the start-up step.
 * The OK and Cancel commands arrive through the message map and finish in EndDialog with their own
 * result.
 */
#include "ui/platform/dialog.h"

#include "ui/platform/app.h"
#include "ui/platform/dialog_widget.h"
#include "ui/platform/platform_font.h"
#include "ui/platform/resources.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl)
{
    // The exchange runs again when OnOK saves, so a control already bound is skipped.
    if (rControl.m_hWnd)
        return;
    CWnd *item = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (item)
        rControl.SubclassWindow(item->m_hWnd);
}

CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    if (m_hWnd) {
        // The widget is fetched before Detach, so the delete no longer depends on m_hWnd.
        QWidget *w = m_hWnd->Widget();
        m_hWnd->Detach();
        delete w;
    }
}

int CDialog::DoModal()
{
    const DialogResource *r = FindDialogResource(m_nIDTemplate);
    if (!r)
        return -1;
    CWnd *owner = m_pParentWnd;
    CWinApp *app = AfxGetApp();
    // Without a parent the main window becomes the owner, unless this dialog is the main window
    // itself.
    if (!owner && app && app->m_pMainWnd != this)
        owner = app->m_pMainWnd;
    auto *window = new DialogWidget(WidgetOf(owner ? owner->m_hWnd : nullptr), QString::fromLocal8Bit(r->caption),
                                    r->style, r->exStyle);
    CreateDialogControls(window, *r);
    QRect client = DialogUnitsToPixels(DialogFont(*r), 0, 0, r->cx, r->cy);
    window->resize(client.size());
    if (!(r->style & WS_THICKFRAME))
        window->setFixedSize(client.size());
    // OnInitDialog reaches the controls through this object, so it is attached before the modal
    // run starts.
    window->Attach(this);
    return RunModalWindow(this, window, m_nIDTemplate, [](CWnd *w) { return static_cast<CDialog *>(w)->OnInitDialog(); });
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    // Without a dialog window the cast gives null and the call does nothing.
    if (auto *w = dynamic_cast<DialogWidget *>(m_hWnd))
        w->End(nResult);
}

void CDialog::MapDialogRect(RECT *lpRect) const
{
    const DialogResource *r = FindDialogResource(m_nIDTemplate);
    if (!r || !lpRect)
        return;
    // A dialog unit is a quarter of the base width and an eighth of the base height. With a base
    // of 6 x 13, 40 units across become 60 pixels and 16 units down become 26.
    QSize base = DialogBaseUnits(DialogFont(*r));
    lpRect->left = MulDiv(lpRect->left, base.width(), 4);
    lpRect->right = MulDiv(lpRect->right, base.width(), 4);
    lpRect->top = MulDiv(lpRect->top, base.height(), 8);
    lpRect->bottom = MulDiv(lpRect->bottom, base.height(), 8);
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
