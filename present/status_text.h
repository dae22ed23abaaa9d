// Texts the main window shows about the loaded file and the work it has
// done: its caption, where the file dialog starts, what a split wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// caption + " - " + the file's own name, e.g. "ZUNT V0.9 - clip.mpg".
std::string WindowCaption(const char *caption, const char *path);
// The folder that holds path: "" for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string &path);
// A file size as "12.3 MB", "4.5 kB" or "17 bytes" (1 MB = 1,000,000 bytes).
std::string SizeText(int64_t bytes);
// "Wrote NAME.m1v (12.3 MB) and NAME.mp3 (1.1 MB)": the files a finished
// split wrote (DemuxResult::written), with the sizes they have on disk.
std::string SplitStatus(const std::vector<std::string> &written);
// The names among paths that something already stands at, in order.
std::vector<std::string> ExistingPaths(const std::vector<std::string> &paths);
// "NAME.m2v and NAME.c0.mp2 exist. Replace them?" (one: "NAME.m2v exists.
// Replace it?"), with the files' own names.
std::string ReplaceQuestion(const std::vector<std::string> &existing);
