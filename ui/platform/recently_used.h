// The desktop's list of recently used files: the freedesktop XBEL file
// ($XDG_DATA_HOME/recently-used.xbel) that GTK and KDE file dialogs, file
// managers and "Recent" places read. Entries are added the way those
// desktops add theirs, and the rest of the file is left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RecentUse {
    std::string path;      // absolute
    std::string mimeType;  // "video/mpeg"
    std::string appName;   // the application entry's name, "zunt"
    std::string exec;      // its command line, "zunt %f"
};

// The most bookmarks the list keeps: beyond it the least recently used go.
constexpr size_t kRecentListLimit = 1000;

// $XDG_DATA_HOME/recently-used.xbel, or ~/.local/share/recently-used.xbel;
// empty when there is no home folder.
std::string RecentListPath();

// Adds use.path to the list at listPath, or refreshes its entry (modified
// and visited times, the application's count); every other byte of the
// file stays as it was. Under a lock on the list's folder, written to a
// file beside it that replaces it only when complete, and again from the
// start when another program replaced the list meanwhile. nowMicros:
// microseconds since 1970. Returns "" or why nothing was changed.
std::string AddRecentUse(const std::string &listPath, const RecentUse &use, int64_t nowMicros);

// The list's text with use.path added or refreshed, as AddRecentUse
// writes it; false (text unchanged) when text is not an XBEL list.
bool EditRecentList(std::string *text, const RecentUse &use, int64_t nowMicros, size_t limit = kRecentListLimit);
