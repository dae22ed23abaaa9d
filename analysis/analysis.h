// Loading and releasing a stream.
#pragma once

#include "analysis/mpeg_info.h"

MpegInfo *AnalyzeMPEG(const char *path, HostCallback callback);
int ReleaseMPEG(MpegInfo *info);

// Internal steps, exposed for tests.
int ScanStartCodes();
void ToggleLog();

// "protokol.txt" is the window program's; the command-line companion turns it off.
extern bool logEnabled;
bool LogIsOpen();
