// Output paths beside the source.

#include <cstring>
#include <string>
#include <strings.h>

#include "demux/demux.h"

namespace {

// Index of the "." that starts the extension of the path's own file name, or
// -1. A leading "." (".clip") names a hidden file, it starts no extension;
// dots in folder names never count, so outputs stay in the source's folder.
int ExtensionDot(const char *path, int length)
{
    int name = length;
    while (name > 0 && path[name - 1] != '/')
        name--;
    for (int i = length - 1; i > name; i--)
        if (path[i] == '.')
            return i;
    return -1;
}

}  // namespace

void MakeOutputPath(char *dest, const char *source, const char *extension)
{
    int length = (int)strnlen(source, kSourcePathMax);
    int dot = ExtensionDot(source, length);
    int keep = dot < 0 ? length : dot;
    memcpy(dest, source, (size_t)keep);
    dest[keep] = '.';
    // Only the first three letters fit the buffer's promise.
    int n = (int)strnlen(extension, 3);
    memcpy(dest + keep + 1, extension, (size_t)n);
    dest[keep + 1 + n] = 0;
}

bool HasExtension(const char *source, const char *extension)
{
    int length = (int)strnlen(source, kSourcePathMax);
    int dot = ExtensionDot(source, length);
    if (dot < 0)
        return false;
    size_t n = strlen(extension);
    return (size_t)(length - dot - 1) == n && !strncasecmp(source + dot + 1, extension, n);
}

std::string OutputPathWithSuffix(const char *source, const std::string &suffix)
{
    int length = (int)strnlen(source, kSourcePathMax);
    int dot = ExtensionDot(source, length);
    return std::string(source, (size_t)(dot < 0 ? length : dot)) + "." + suffix;
}
