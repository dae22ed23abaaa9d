/*
 * Fills the about box's text when the dialog opens. AboutText builds the whole string from the
 * notice, the build version, the libmpeg2 version and ToolkitVersion, and OnInitDialog puts it in
 * the IDC_ABOUT_TEXT control.
 */
#include "ui/app/about_dlg.h"

#include <cstdio>

#include <cstdint>
#include <mpeg2.h>

#include "present/build_version.h"
#include "ui/platform/app.h"

std::string AboutText()
{
    // libmpeg2 has no call that names its version; this is the one built against.
    char libmpeg2[40];
    // MPEG2_RELEASE packs three numbers, eight bits each for the lower two: 0x000501 gives 0, 5
    // and 1, printed as "libmpeg2 0.5.1".
    snprintf(libmpeg2, sizeof libmpeg2, "libmpeg2 %u.%u.%u", (unsigned)(MPEG2_RELEASE >> 16),
             (unsigned)(MPEG2_RELEASE >> 8) & 0xFF, (unsigned)MPEG2_RELEASE & 0xFF);
    return "Copyright (C) 2026 The ZUNT developers\n\n"
           "This program comes with ABSOLUTELY NO WARRANTY. It is free software, and you are "
           "welcome to redistribute it under the terms of the GNU General Public License, "
           "version 3 or (at your option) any later version.\n\n"
           "Build " + std::string(kBuildVersion) + " with " + libmpeg2 + ", running on " + ToolkitVersion() + ".";
}

void CAboutDlg::DoDataExchange(CDataExchange *pDX) { CDialog::DoDataExchange(pDX); }

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_TEXT, AboutText().c_str());
    return TRUE;
}
