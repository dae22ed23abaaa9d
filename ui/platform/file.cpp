/*
 * Writes files through POSIX descriptors and turns failed calls into CFileException objects,
 * thrown by pointer. CauseOf sorts the system error into a cause, and ReportError later words its
 * message by that cause.
 */
#include "ui/platform/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "ui/platform/message_box.h"

static int CauseOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT:
        return CFileException::diskFull;
    default:
        return CFileException::genericException;
    }
}

int CFileException::ReportError(UINT nType)
{
    std::string text;
    switch (m_cause) {
    case accessDenied:
        text = "Access to " + m_strFileName + " was denied.";
        break;
    case diskFull:
        text = "There is no room on the disk for " + m_strFileName + ".";
        break;
    default:
        text = "An error occurred while accessing " + m_strFileName + ".";
        break;
    }
    if (m_lOsError)
        text += std::string("\n(") + strerror((int)m_lOsError) + ")";
    return AfxMessageBox(text.c_str(), nType);
}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_name(lpszFileName ? lpszFileName : "")
{
    // modeRead is 0 and cannot be tested, so it is what remains when neither write bit is set.
    int flags = (nOpenFlags & modeReadWrite) ? O_RDWR : (nOpenFlags & modeWrite) ? O_WRONLY : O_RDONLY;
    if (nOpenFlags & modeCreate)
        flags |= O_CREAT | O_TRUNC;
    m_fd = open(m_name.c_str(), flags | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw new CFileException(CauseOf(errno), errno, m_name.c_str());
}

CFile::~CFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CFile::Write(const void *lpBuf, UINT nCount)
{
    const char *p = static_cast<const char *>(lpBuf);
    while (nCount > 0) {
        ssize_t n = write(m_fd, p, nCount);
        // A signal interrupted the call before anything was written, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a full disk; otherwise the loop would never end.
        if (n <= 0)
            throw new CFileException(CauseOf(n < 0 ? errno : ENOSPC), n < 0 ? errno : ENOSPC, m_name.c_str());
        p += n;
        nCount -= (UINT)n;
    }
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    int fd = m_fd;
    // Cleared before closing, so that the destructor does not close the descriptor again, even
    // when the throw below happens.
    m_fd = -1;
    if (close(fd) != 0)
        throw new CFileException(CauseOf(errno), errno, m_name.c_str());
}
