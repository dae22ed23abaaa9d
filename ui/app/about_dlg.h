// The about box (template 100).
#pragma once

#include "ui/app/resource.h"
#include "ui/platform/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

protected:
    void DoDataExchange(CDataExchange *pDX) override;
};
