// Property sheets: a modal window with a tab per page, each page a child
// dialog from its template, created when its tab is first shown.
#pragma once

#include <memory>
#include <vector>

#include "ui/platform/dialog.h"

struct PROPSHEETPAGE {
    DWORD dwSize;
    DWORD dwFlags;      // PSP_USETITLE: pszTitle names the tab; PSP_HASHELP
    UINT pszTemplate;   // dialog template
    LPCTSTR pszTitle;
};

struct PROPSHEETHEADER {
    DWORD dwSize;
    DWORD dwFlags;      // PSH_NOAPPLYNOW, PSH_HASHELP
    LPCTSTR pszCaption;
    UINT nStartPage;
};

constexpr int ID_APPLY_NOW = 0x3021;
constexpr int IDHELP = 9;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    PROPSHEETPAGE m_psp;
    // The tab's text: the title when PSP_USETITLE is set, else the
    // template's caption.
    CString GetTitle() const;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd *pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage *pPage);
    virtual int DoModal();

    PROPSHEETHEADER m_psh;

protected:
    void OnOK();
    void OnCancel();
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    void ShowPage(int index);
    std::vector<CPropertyPage *> m_pages;
    CString m_caption;
    CWnd *m_pParentWnd;
    std::unique_ptr<State> m_state;
};
