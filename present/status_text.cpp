/*
 * Builds the main window's texts from paths and from what the file system reports at the moment of
 * the call. Names are cut to the part after the last slash, and lists of them are joined as prose.
 */
#include "present/status_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>


namespace {

// Returns a pointer into path, not a copy, so it is valid only as long as path is.
const char *OwnName(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The size of path on disk, or -1 when it cannot be seen.
int64_t FileSize(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? (int64_t)st.st_size : -1;
}

}  // namespace

std::string WindowCaption(const char *caption, const char *path)
{
    return std::string(caption) + " - " + OwnName(path);
}

std::string FolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    // For "/clip.mpg" the slash is at 0 and substr would give "", which already stands for a bare
    // name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SizeText(int64_t bytes)
{
    char text[40];
    // The unit is chosen before rounding: 999 gives "999 bytes", 1000 gives "1.0 kB" and 999999
    // gives "1000.0 kB".
    if (bytes >= 1000000)
        snprintf(text, sizeof text, "%.1f MB", (double)bytes / 1e6);
    else if (bytes >= 1000)
        snprintf(text, sizeof text, "%.1f kB", (double)bytes / 1e3);
    else
        snprintf(text, sizeof text, "%" PRId64 " bytes", bytes);
    return text;
}

std::vector<std::string> ExistingPaths(const std::vector<std::string> &paths)
{
    std::vector<std::string> existing;
    struct stat st;
    // lstat looks at a link itself, so a link whose target is gone still counts as existing.
    for (const std::string &p : paths)
        if (lstat(p.c_str(), &st) == 0)
            existing.push_back(p);
    return existing;
}

std::string ReplaceQuestion(const std::vector<std::string> &existing)
{
    std::string text;
    // Three names come out as "a, b and c", two as "a and b".
    for (size_t i = 0; i < existing.size(); i++)
        text += (i == 0 ? "" : i + 1 == existing.size() ? " and " : ", ") + std::string(OwnName(existing[i].c_str()));
    return text + (existing.size() == 1 ? " exists. Replace it?" : " exist. Replace them?");
}

std::string SplitStatus(const std::vector<std::string> &written)
{
    std::string text = "Wrote ";
    for (size_t i = 0; i < written.size(); i++) {
        int64_t size = FileSize(written[i].c_str());
        // A file that cannot be examined is listed as missing instead of with a size.
        text += (i == 0 ? "" : i + 1 == written.size() ? " and " : ", ") + std::string(OwnName(written[i].c_str())) +
                " (" + (size < 0 ? std::string("missing") : SizeText(size)) + ")";
    }
    return text;
}
