// The peer for frame access: ffms2 (FFmpeg's decoder behind a frame-exact
// index), one thread, each frame converted to RGB24 as ZUNT converts it.
#pragma once

#include <string>

struct FfmsSource;

// Indexes the file once; null (and *error) when it cannot.
FfmsSource *FfmsOpen(const std::string &path, int width, int height, std::string *error);
int FfmsFrameCount(const FfmsSource *s);
// Frame n (display order) as RGB24; false on an error.
bool FfmsGetFrame(FfmsSource *s, int n);
void FfmsClose(FfmsSource *s);
