// What the main window remembers between runs: the files loaded last (the
// context menu's "Recent"), the folder the file dialog starts in, the
// window's place and size, and "Show fields"; and the desktop's list of
// recently used files.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "present/frame_sink.h"
#include "present/status_text.h"
#include "ui/app/main_dlg.h"
#include "ui/app/resource.h"
#include "ui/platform/menu.h"
#include "ui/platform/profile.h"
#include "ui/platform/recently_used.h"

namespace {

const char kRecent[] = "Recent";

std::string RecentEntry(int i) { return "File" + std::to_string(i + 1); }

// The whole path, so that the entry names the file from any folder.
std::string AbsolutePath(const std::string &path)
{
    char *whole = realpath(path.c_str(), nullptr);
    std::string result = whole ? whole : path;
    free(whole);
    return result;
}

// Where file managers and other programs' file dialogs show it (Files/
// DesktopRecentList=0 in the settings turns it off). A list that cannot be
// changed is told on standard error and changes nothing else.
void AddToDesktopRecentList(const std::string &whole)
{
    if (!GetProfileInt("Files", "DesktopRecentList", 1))
        return;
    RecentUse use{whole, DecoderInput().transportStream ? "video/mp2t" : "video/mpeg", "zunt", "zunt %f"};
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::string list = RecentListPath();
    std::string problem = list.empty() ? "no home folder"
                                       : AddRecentUse(list, use, (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000);
    if (!problem.empty())
        fprintf(stderr, "zunt: the desktop's recent files: %s\n", problem.c_str());
}

}  // namespace

std::vector<std::string> RecentFiles()
{
    std::vector<std::string> files;
    for (int i = 0; i < kRecentFileCount; i++) {
        std::string file = GetProfileString(kRecent, RecentEntry(i).c_str());
        if (!file.empty())
            files.push_back(file);
    }
    return files;
}

void RememberLoadedFile(const std::string &path)
{
    std::string whole = AbsolutePath(path);
    std::vector<std::string> files = RecentFiles();
    files.erase(std::remove(files.begin(), files.end(), whole), files.end());
    files.insert(files.begin(), whole);
    for (int i = 0; i < kRecentFileCount; i++) {
        if (i < (int)files.size())
            WriteProfileString(kRecent, RecentEntry(i).c_str(), files[i]);
        else
            RemoveProfileEntry(kRecent, RecentEntry(i).c_str());
    }
    WriteProfileString("Files", "LastFolder", FolderOf(whole));
    AddToDesktopRecentList(whole);
}

void CMainDlg::RestoreSettings()
{
    m_frameSink.SetFieldLayout(GetProfileInt("View", "ShowFields", 0) ? FieldLayout::Stacked : FieldLayout::Woven);
    // The client area's size: the frame the window manager adds is not ours.
    int w = GetProfileInt("Window", "ClientWidth", 0), h = GetProfileInt("Window", "ClientHeight", 0);
    int x = GetProfileInt("Window", "X", INT_MIN), y = GetProfileInt("Window", "Y", INT_MIN);
    CRect work;
    if (w <= 0 || h <= 0 || x == INT_MIN || y == INT_MIN || !SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        return;
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    w += window.Width() - client.Width();
    h += window.Height() - client.Height();
    // On the screen as it is now (the window's own limits keep its minimum).
    w = std::min(w, (int)work.Width());
    h = std::min(h, (int)work.Height());
    x = std::max((int)work.left, std::min(x, (int)work.right - w));
    y = std::max((int)work.top, std::min(y, (int)work.bottom - h));
    MoveWindow(x, y, w, h);
}

void CMainDlg::SaveSettings()
{
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    WriteProfileInt("Window", "X", window.left);
    WriteProfileInt("Window", "Y", window.top);
    WriteProfileInt("Window", "ClientWidth", client.Width());
    WriteProfileInt("Window", "ClientHeight", client.Height());
    WriteProfileInt("View", "ShowFields", m_frameSink.GetFieldLayout() == FieldLayout::Stacked);
}

void CMainDlg::OnOK()
{
    SaveSettings();
    CDialog::OnOK();
}

void CMainDlg::OnCancel()
{
    SaveSettings();
    CDialog::OnCancel();
}

std::string CMainDlg::StartFolder() const
{
    std::string folder = FolderOf(m_strLastPath);
    return folder.empty() ? GetProfileString("Files", "LastFolder") : folder;
}

void CMainDlg::AppendRecentMenu(CMenu *pPopup)
{
    std::vector<std::string> files = RecentFiles();
    for (size_t at = 0; at < pPopup->Items().size(); at++) {
        CMenu *recent = pPopup->Items()[at].text == "Recent" ? pPopup->GetSubMenu((int)at) : nullptr;
        for (size_t i = 0; recent && i < files.size(); i++)
            recent->AppendMenu(MF_STRING, ID_RECENT_FIRST + i, files[i].c_str());
    }
}

void CMainDlg::OpenRecent(int i)
{
    std::vector<std::string> files = RecentFiles();
    if (i >= 0 && i < (int)files.size())
        LoadVideo(files[i].c_str());
}
