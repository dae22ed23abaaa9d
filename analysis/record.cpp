#include "analysis/mpeg_info.h"

// The one record, zero at start.
static MpegInfo theRecord;
MpegInfo *currentInfo = nullptr;

MpegInfo *TheRecord() { return &theRecord; }
