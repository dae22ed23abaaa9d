// The "Go to frame" box (Ctrl+G in the frame list): a frame number, or a
// play time as the labels write it (m:ss:ff).
#pragma once

#include "analysis/mpeg_info.h"
#include "ui/app/resource.h"
#include "ui/platform/dialog.h"

class CGotoDlg : public CDialog {
public:
    CGotoDlg(const MpegInfo *info, CWnd *pParent) : CDialog(IDD_GOTO, pParent), m_pInfo(info) {}

    int m_nFrame = -1;  // the frame typed, once OK has closed the box

protected:
    // A text that names no frame says so and keeps the box open.
    void OnOK() override;

    const MpegInfo *m_pInfo;
};
