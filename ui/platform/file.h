// CFile and the exception its failures raise.
#pragma once

#include <string>

#include "ui/platform/exception.h"
#include "ui/platform/win_types.h"

class CFileException : public CException {
public:
    enum { none = 0, genericException = 1, accessDenied = 5, diskFull = 14 };
    CFileException(int cause, LONG osError, LPCTSTR fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : "") {}
    int ReportError(UINT nType = 0) override;

    int m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT { modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002, modeCreate = 0x1000 };

    // Throws CFileException* when the file cannot be opened.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile();
    CFile(const CFile &) = delete;
    CFile &operator=(const CFile &) = delete;

    // Throws CFileException* when not every byte was written.
    void Write(const void *lpBuf, UINT nCount);
    void Close();

private:
    int m_fd = -1;
    std::string m_name;
};
