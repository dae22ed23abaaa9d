// The stream information record: one instance for the whole process.
#pragma once

#include <cstdint>

// One function through which analysis, frame access and the decoder talk to
// the user interface. Codes >= 0 are pixels (red; green and blue travel as
// integers in the two pointer arguments), -1 starts a run, -2 sets the frame
// to show, -3 shows a message box, -4 releases the frame buffer.
typedef int (*HostCallback)(int code, char *text, const char *caption);

struct PicEntry {
    int64_t offset;  // first byte of the picture start code
    char type;       // 'I', 'P', 'B'; '?' for any other picture_coding_type
};

struct MpegInfo {
    char message[9604];
    int32_t height;
    int32_t width;
    double frameRate;
    double bitRate;
    int32_t frameNumber;
    unsigned char *Clip;  // indexable from -384 to 639
    PicEntry *picIndex;
    int64_t *gopIndex;
    int32_t picCapacity;
    int32_t gopCapacity;
    int32_t gopCount;
    int32_t picCount;
    uint8_t hasAudio;
    int32_t keepDecoding;
    int32_t firstFrame;
    int32_t lastFrame;
    HostCallback callback;
    int32_t outputMode;
    char path[160];
};

// Null until the first AnalyzeMPEG, then always the one record.
extern MpegInfo *currentInfo;

// Small integers in the callback's pointer arguments.
inline char *CallbackArg(intptr_t v) { return reinterpret_cast<char *>(v); }
inline intptr_t CallbackValue(const void *p) { return reinterpret_cast<intptr_t>(p); }
