// The about box (template 100): the version, the copyright and licence
// notice, and the versions of the libraries in use.
#pragma once

#include <string>

#include "ui/app/resource.h"
#include "ui/platform/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
};

// The text under the version: copyright, the licence's notice for an
// interactive program, and "libmpeg2 0.5.1, Qt 6.4.2".
std::string AboutText();
