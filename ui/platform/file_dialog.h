// The open and save file dialogs.
#pragma once

#include <QString>
#include <string>

#include "ui/platform/win_types.h"

class CWnd;

class CFileDialog {
public:
    // lpszFilter: "Name|patterns|Name|patterns||", patterns separated by ';'.
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                DWORD dwFlags = 0, LPCTSTR lpszFilter = nullptr, CWnd *pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    virtual int DoModal();
    CString GetPathName() const { return CString(m_path); }

    // The folder the dialog starts in (null or "" for the working
    // directory), and the filter chosen, from 1: set before, read after.
    struct {
        LPCTSTR lpstrInitialDir = nullptr;
        DWORD nFilterIndex = 1;
    } m_ofn;

private:
    // The extension a name typed without one gets: the chosen filter's, or
    // lpszDefExt when the filter names none. None without lpszDefExt.
    std::string DefaultExtension() const;
    BOOL m_bOpen;
    std::string m_defExt;
    std::string m_fileName;
    DWORD m_flags;
    std::string m_filter;
    CWnd *m_pParentWnd;
    std::string m_path;
};

// A name typed without an extension gets the default extension, as the
// dialog appends it.
std::string AddDefaultExtension(const std::string &path, const std::string &extension);

// The extension a filter ("Name|*.png|Name|*.tga||") names in its place
// index (from 1), "" for one of several or of any name ("*").
std::string FilterExtension(const std::string &filter, DWORD index);

// The bytes of the file that a path given by Qt names. Qt holds file names
// as text, and a name that is not UTF-8 comes back from it changed; each
// part of the path that does not exist as encoded is looked up among its
// folder's entries by the text Qt shows for them.
std::string RawPath(const QString &path);
