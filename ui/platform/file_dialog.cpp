/*
 * Shows the open or save dialog and keeps the chosen path as the bytes the file system uses.
 * DoModal first offers a record of the request to the modal answerer and opens a QFileDialog if
 * there is no answer. Either way the chosen filter index is stored first, because DefaultExtension
 * reads it to complete a name typed without an extension.
 */
#include "ui/platform/file_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <algorithm>
#include <QFileInfo>
#include <QRegularExpression>
#include <dirent.h>
#include <sys/stat.h>

#include "ui/platform/modal_answer.h"
#include "ui/platform/window_object.h"

namespace {

// "Name (x)|*.a;*.b|..." becomes Qt's "Name (*.a *.b)" list.
QStringList QtFilters(const std::string &filter)
{
    QStringList parts = QString::fromLocal8Bit(filter.c_str()).split(QLatin1Char('|'));
    QStringList result;
    // Takes names and patterns in pairs. The "||" at the end leaves empty parts, and the empty
    // name stops the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString name = parts[i];
        // Drops a pattern list already in the name, so it does not appear twice: "Images
        // (*.png;*.bmp)" with its patterns becomes "Images (*.png *.bmp)".
        name.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return result;
}

}  // namespace

std::string FilterExtension(const std::string &filter, DWORD index)
{
    QStringList parts = QString::fromLocal8Bit(filter.c_str()).split(QLatin1Char('|'));
    // Patterns sit at the odd places: filter 1 at 1, filter 2 at 3. Index 0 would give -1 and is
    // turned away below.
    int at = 2 * (int)index - 1;
    if (index < 1 || at >= parts.size())
        return "";
    QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\*\\.(\\w+)$")).match(parts[at]);
    return m.hasMatch() ? m.captured(1).toStdString() : "";
}

std::string AddDefaultExtension(const std::string &path, const std::string &extension)
{
    if (extension.empty() || path.empty())
        return path;
    // Only the last part of the path is searched for a dot. With "png", "/a.b/pic" becomes
    // "/a.b/pic.png", while "pic.old" and even "pic." stay as they are.
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') != std::string::npos)
        return path;
    return path + "." + extension;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd *pParentWnd)
    : m_bOpen(bOpenFileDialog), m_defExt(lpszDefExt ? lpszDefExt : ""), m_fileName(lpszFileName ? lpszFileName : ""),
      m_flags(dwFlags), m_filter(lpszFilter ? lpszFilter : ""), m_pParentWnd(pParentWnd)
{
}

std::string CFileDialog::DefaultExtension() const
{
    std::string chosen = FilterExtension(m_filter, m_ofn.nFilterIndex);
    return m_defExt.empty() || chosen.empty() ? m_defExt : chosen;
}

int CFileDialog::DoModal()
{
    ModalRecord record(ModalRecord::FileDialog);
    record.open = m_bOpen;
    record.defaultExtension = m_defExt;
    record.filter = m_filter;
    record.flags = m_flags;
    record.fileName = m_fileName;
    record.filterIndex = m_ofn.nFilterIndex;
    record.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    if (std::optional<int> answer = AskModalAnswerer(record)) {
        // The answerer's index and file name are read back from the record, and the index must be
        // stored before DefaultExtension runs.
        m_ofn.nFilterIndex = record.filterIndex;
        m_path = *answer == IDOK ? AddDefaultExtension(record.fileName, DefaultExtension()) : "";
        return *answer;
    }

    QFileDialog dialog(WidgetOf(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr));
    dialog.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Without OFN_FILEMUSTEXIST a name that does not exist may be typed.
    dialog.setFileMode(m_bOpen && (m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters = QtFilters(m_filter);
    dialog.setNameFilters(filters);
    // The index counts from 1 and Qt's list from 0; one out of range leaves Qt's own choice.
    if (m_ofn.nFilterIndex >= 1 && (int)m_ofn.nFilterIndex <= filters.size())
        dialog.selectNameFilter(filters[m_ofn.nFilterIndex - 1]);
    if (!m_bOpen && !(m_flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!record.initialDir.empty())
        dialog.setDirectory(QFile::decodeName(record.initialDir.c_str()));
    if (!m_fileName.empty())
        dialog.selectFile(QString::fromLocal8Bit(m_fileName.c_str()));
    // Wide enough for the name, size, type and date columns side by side.
    dialog.resize(std::max(dialog.sizeHint().width(), 860), std::max(dialog.sizeHint().height(), 540));
    // On cancel, the path and filter index keep their earlier values.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    // A filter that is not found gives -1 + 1 = 0, for which FilterExtension returns "", and so
    // lpszDefExt applies.
    m_ofn.nFilterIndex = (DWORD)filters.indexOf(dialog.selectedNameFilter()) + 1;
    // The chosen filter's extension for a name typed without one.
    m_path = AddDefaultExtension(RawPath(dialog.selectedFiles().first()), DefaultExtension());
    return IDOK;
}

std::string RawPath(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'));
    std::string raw;
    for (int i = 0; i < parts.size(); i++) {
        if (i > 0)
            raw += '/';
        // An absolute path starts with an empty part: "/a/b" splits into "", "a" and "b". The
        // slash has been added by now, so nothing is lost.
        if (parts[i].isEmpty())
            continue;
        std::string encoded = QFile::encodeName(parts[i]).toStdString();
        std::string folder = i == 0 ? "." : raw.empty() ? "/" : raw;
        struct stat st;
        // lstat does not follow links, so a link whose target is gone still counts as existing. If
        // no entry in the folder matches either, as for a new file being saved, the encoded name
        // is kept.
        if (lstat((i == 0 ? encoded : raw + encoded).c_str(), &st) != 0) {
            if (DIR *dir = opendir(folder.c_str())) {
                while (dirent *e = readdir(dir))
                    if (QFile::decodeName(e->d_name) == parts[i]) {
                        encoded = e->d_name;
                        break;
                    }
                closedir(dir);
            }
        }
        raw += encoded;
    }
    return raw;
}
