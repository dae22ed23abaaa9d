// Loading and releasing a stream.
#pragma once

#include "analysis/mpeg_info.h"

// With enoughPictures > 0 the scan stops at the first picture start code
// that begins a new entry after that many pictures are indexed: the index
// then holds the file's first pictures (at least enoughPictures) exactly as
// a whole scan does, and the message says nothing of a missing end code
// (the scan never got there). A file with no more pictures is scanned to
// its end as without a limit. Without keepPictureSizes (only the benchmark
// that weighs what the sizes cost) the record's picSize stays null.
MpegInfo *AnalyzeMPEG(const char *path, HostCallback callback, int32_t enoughPictures = 0,
                      bool keepPictureSizes = true);
int ReleaseMPEG(MpegInfo *info);

// The message of a load stopped through the progress hook: an error, so
// nothing of the file is used.
extern const char kLoadCancelled[];

// What the decoder reports, into the record (the defaults of the hooks
// sequenceParsed and errorText): a sequence header's size and rates, and a
// fatal error's text shown through the record's callback (kHostMessage,
// caption "Error").
struct DecoderSequence;
void RecordSequence(const DecoderSequence &sequence);
void RecordErrorText(const char *text);

// How the scan, or one span of it, ends.
enum ScanOutcome : int {
    kScanGoOn = 1,          // (a span) scanned; the scan goes on
    kScanEndCode = 0,       // the end code met
    kScanNoMemory = -1,     // no memory for a larger index
    kScanFileEnd = -2,      // the file ended before an end code
    kScanCancelled = -3,    // stopped through the progress hook
    kScanEnoughPictures = 2,  // stopped with enough pictures indexed
};

// Internal steps, exposed for tests.
ScanOutcome ScanStartCodes(int32_t enoughPictures = 0);
void ToggleLog();

// "protokol.txt" is the window program's; the command-line companion turns it off.
void SetLogEnabled(bool enabled);
bool LogIsOpen();
