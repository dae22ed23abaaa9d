// Settings kept between runs, in the desktop's usual place for them
// (QSettings: ~/.config/zunt/zunt.conf), by section and entry as the
// application object's profile calls name them.
#pragma once

#include <string>

int GetProfileInt(const char *section, const char *entry, int defaultValue);
void WriteProfileInt(const char *section, const char *entry, int value);
// Texts are kept as their bytes: a file name need not be UTF-8.
std::string GetProfileString(const char *section, const char *entry, const char *defaultValue = "");
void WriteProfileString(const char *section, const char *entry, const std::string &value);
// Removes an entry, or a whole section when entry is null.
void RemoveProfileEntry(const char *section, const char *entry);

// Where the settings file lives, for tests: folder instead of the desktop's
// place; every setting there is forgotten first.
void UseProfileFolder(const std::string &folder);
