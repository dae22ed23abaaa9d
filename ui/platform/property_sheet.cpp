/*
 * Runs a set of dialog pages as the tabs of one modal window. DoModal builds the window, an empty
 * holder per page and the buttons, then hands over to RunModalWindow; ShowPage fills a holder when
 * its tab first comes up. The window, the tabs and the record of what has been built live in a
 * State that exists while DoModal runs. OK and Cancel arrive through the message map and end the
 * window with their own id.
 */
#include "ui/platform/property_sheet.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/platform/app.h"
#include "ui/platform/control_widgets.h"
#include "ui/platform/dialog_widget.h"
#include "ui/platform/platform_font.h"
#include "ui/platform/resources.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

struct CPropertySheet::State {
    DialogWidget *window = nullptr;
    QTabWidget *tabs = nullptr;
    // holders and created run parallel to m_pages, so one index serves all three.
    std::vector<QWidget *> holders;  // one per tab
    std::vector<bool> created;
};

// The platform's pages and sheets offer help until told otherwise.
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate), m_psp{sizeof(PROPSHEETPAGE), PSP_HASHELP, nIDTemplate, nullptr}
{
    if (nIDCaption)
        m_psp.dwFlags |= PSP_USETITLE;
}

CString CPropertyPage::GetTitle() const
{
    // The flag alone is not enough: with a null pszTitle the template's caption is used.
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return CString(m_psp.pszTitle);
    const DialogResource *r = FindDialogResource(m_nIDTemplate);
    return CString(r && r->caption ? r->caption : "");
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd *pParentWnd, UINT iSelectPage)
    : m_psh{sizeof(PROPSHEETHEADER), PSH_HASHELP, nullptr, iSelectPage}, m_caption(pszCaption),
      m_pParentWnd(pParentWnd)
{
    // Points into m_caption, which is also what DoModal shows as the window's title.
    m_psh.pszCaption = m_caption;
}

CPropertySheet::~CPropertySheet() = default;

// The sheet does not delete its pages, so they must outlive DoModal. Add them before it runs,
// since it makes holders for the pages present at that time.
void CPropertySheet::AddPage(CPropertyPage *pPage) { m_pages.push_back(pPage); }

void CPropertySheet::ShowPage(int index)
{
    // Besides pages already built, this turns away the index -1 that a tab widget without a
    // current tab reports.
    if (!m_state || index < 0 || index >= (int)m_pages.size() || m_state->created[index])
        return;
    // Set before the building starts, so a second call for the same page returns at once.
    m_state->created[index] = true;
    CPropertyPage *page = m_pages[index];
    const DialogResource *r = FindDialogResource(page->TemplateId());
    if (!r)
        return;
    auto *window = new ChildDialogWidget(m_state->holders[index], r->style);
    CreateDialogControls(window, *r);
    window->resize(DialogUnitsToPixels(DialogFont(*r), 0, 0, r->cx, r->cy).size());
    window->Attach(page);
    window->show();
    // Comes last, when the controls exist and the page is attached to its window.
    page->OnInitDialog();
}

int CPropertySheet::DoModal()
{
    CWnd *owner = m_pParentWnd;
    if (!owner && AfxGetApp())
        owner = AfxGetApp()->m_pMainWnd;
    m_state = std::make_unique<State>();
    auto *window = new DialogWidget(WidgetOf(owner ? owner->m_hWnd : nullptr), QString::fromLocal8Bit((LPCTSTR)m_caption),
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0);
    m_state->window = window;
    window->setFont(PlatformFont("MS Sans Serif", 8));
    auto *layout = new QVBoxLayout(window);
    auto *tabs = new QTabWidget(window);
    m_state->tabs = tabs;
    layout->addWidget(tabs);
    for (CPropertyPage *page : m_pages) {
        auto *holder = new QWidget;
        // Reserves the page's size before its controls exist, so the fixed size set below has room
        // for pages not yet shown.
        if (const DialogResource *r = FindDialogResource(page->TemplateId()))
            holder->setMinimumSize(DialogUnitsToPixels(DialogFont(*r), 0, 0, r->cx, r->cy).size());
        tabs->addTab(holder, QString::fromLocal8Bit((LPCTSTR)page->GetTitle()));
        m_state->holders.push_back(holder);
        m_state->created.push_back(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    static const DialogItem kOk{ControlKind::Button, IDOK, "OK", 0, 0, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0};
    static const DialogItem kCancel{ControlKind::Button, IDCANCEL, "Cancel", 0, 0, 50, 14, WS_TABSTOP, 0};
    static const DialogItem kApply{ControlKind::Button, ID_APPLY_NOW, "&Apply", 0, 0, 50, 14, WS_TABSTOP, 0};
    static const DialogItem kHelp{ControlKind::Button, IDHELP, "Help", 0, 0, 50, 14, WS_TABSTOP, 0};
    std::vector<const DialogItem *> items{&kOk, &kCancel};
    // The constructor sets PSH_HASHELP alone, so an unchanged sheet has OK, Cancel, Apply and
    // Help.
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        items.push_back(&kApply);
    if (m_psh.dwFlags & PSH_HASHELP)
        items.push_back(&kHelp);
    for (const DialogItem *item : items) {
        auto *b = new ButtonWidget(window, *item);
        if (item->id == ID_APPLY_NOW)
            b->setEnabled(false);  // nothing changed yet
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    window->Attach(this);

    // A start page past the end falls back to the first: 5 with three pages gives 0.
    int start = (int)m_psh.nStartPage < (int)m_pages.size() ? (int)m_psh.nStartPage : 0;
    // Chosen before the signal is connected, so the first page is built by the callback given to
    // RunModalWindow and not here.
    tabs->setCurrentIndex(start);
    QObject::connect(tabs, &QTabWidget::currentChanged, window, [this](int index) { ShowPage(index); });
    // Must follow the adding of tabs and buttons, since sizeHint counts what the layout holds.
    window->setFixedSize(window->sizeHint());
    int result = RunModalWindow(this, window, 0, [](CWnd *w) {
        auto *sheet = static_cast<CPropertySheet *>(w);
        sheet->ShowPage(sheet->m_state->tabs->currentIndex());
        return TRUE;
    });
    // From here on ShowPage, OnOK and OnCancel find no state and do nothing.
    m_state.reset();
    return result;
}

void CPropertySheet::OnOK()
{
    if (m_state && m_state->window)
        m_state->window->End(IDOK);
}

void CPropertySheet::OnCancel()
{
    if (m_state && m_state->window)
        m_state->window->End(IDCANCEL);
}
