// The information sheet's page (template 130): one class for both pages,
// each choosing its texts by its title.
#pragma once

#include "analysis/mpeg_info.h"
#include "ui/platform/property_sheet.h"

class CMpgInfo1 : public CPropertyPage {
    DECLARE_DYNCREATE(CMpgInfo1)
public:
    CMpgInfo1();
    ~CMpgInfo1() override;

    MpegInfo *m_pInfo;

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
};
