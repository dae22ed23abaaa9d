// The one image writer for every caller (the window's save, zunt-cli frame
// and frames): 24-bit TGA or PNG, chosen by the name's extension, written
// safely (a temporary file beside the target, renamed when complete).
#pragma once

#include <string>

enum class ImageFormat { tga, png };

// PNG for a name ending in ".png" (any case), TGA for anything else.
ImageFormat ImageFormatOf(const char *path);

// Writes width x height packed BGR rows (top row first) as a PNG image to
// a temporary file beside path and renames it to path. sourceFd is the file
// being viewed (-1: none), which is never overwritten. Null on success,
// otherwise the failure's text; path is then as it was before.
const char *WritePng(const char *path, const unsigned char *pixels, int width, int height, int sourceFd);

// WriteTga or WritePng, as ImageFormatOf(path) says.
const char *WriteImage(const char *path, const unsigned char *pixels, int width, int height, int sourceFd);
