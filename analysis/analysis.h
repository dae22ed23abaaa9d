// Loading and releasing a stream.
#pragma once

#include "analysis/mpeg_info.h"

MpegInfo *AnalyzeMPEG(const char *path, HostCallback callback);
int ReleaseMPEG(MpegInfo *info);

// The message of a load stopped through the progress hook: an error, so
// nothing of the file is used.
extern const char kLoadCancelled[];

// Internal steps, exposed for tests. ScanStartCodes: 0 end code met, -1 no
// memory, -2 end of file first, -3 stopped through the progress hook.
int ScanStartCodes();
void ToggleLog();

// "protokol.txt" is the window program's; the command-line companion turns it off.
void SetLogEnabled(bool enabled);
bool LogIsOpen();
