// The stream information record: one instance for the whole process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One function through which analysis, frame access and the decoder talk to
// the user interface, with one of the codes below: a plain function of
// code, text and caption, or a function handed back a cookie first (a host
// with state of its own, such as a frame sink). Called as callback(code,
// text, caption). Trivial, so that a zeroed record has none.
struct HostCallback {
    using Plain = int (*)(int code, char *text, const char *caption);
    using WithCookie = int (*)(void *cookie, int code, char *text, const char *caption);

    HostCallback() = default;
    HostCallback(std::nullptr_t) : plain(nullptr), call(nullptr), cookie(nullptr) {}
    // A function or a lambda without captures.
    template <typename F, typename = std::enable_if_t<std::is_convertible_v<F, Plain>>>
    HostCallback(F f) : plain(f), call(nullptr), cookie(nullptr)
    {
    }
    HostCallback(WithCookie f, void *c) : plain(nullptr), call(f), cookie(c) {}

    explicit operator bool() const { return plain || call; }
    int operator()(int code, char *text, const char *caption) const
    {
        return call ? call(cookie, code, text, caption) : plain(code, text, caption);
    }

    Plain plain;
    WithCookie call;
    void *cookie;
};

enum HostCode : int {
    kHostRunStart = -1,      // a decode run starts; text: the first frame it delivers
    kHostShowFrame = -2,     // text: the frame to show
    kHostMessage = -3,       // a message box of text under caption
    kHostReleaseFrame = -4,  // the frame buffer is given up
    kHostRow = -5,           // one row of a delivered frame; text points to a HostRow
    kHostRowPlace = -6,      // before a row: text points to a HostRowPlace for the host to fill
};

// One row of a delivered frame, as kHostRow carries it.
struct HostRow {
    int frame;  // frame number
    int row;    // the row's place in the frame, 0 at the top
    int field;  // 0: a row of a progressive frame; 1 / 2: of the top / bottom field
    const unsigned char *pixels;  // the record's width pixels, blue, green, red each
};

// Asked before each row is converted: a host that keeps the frame may name
// the place in its own picture where the row's pixels go (room for the
// record's width pixels), and the row is converted straight into it; the
// row message that follows then points there. A host that leaves place
// null gets the row in a buffer of the pixel output's.
struct HostRowPlace {
    HostRow row;  // pixels null
    unsigned char *place;
};

// Room for the longest path Linux opens (PATH_MAX) with its terminating zero.
constexpr int kRecordPathSize = 4096;

// 8 bytes: an index of a stream of tiny pictures stays a small part of it.
struct PicEntry {
    int64_t offset : 56;  // first byte of the picture start code (files up to 32 PiB)
    char type : 8;        // 'I', 'P', 'B'; '?' for any other picture_coding_type
};
static_assert(sizeof(PicEntry) == 8, "one index entry is 8 bytes");

// The order in time of a frame's two fields.
enum FieldOrder : int32_t {
    kFieldOrderUnknown = 0,  // no picture header read
    kProgressive = 1,        // one instant: MPEG-1, a progressive sequence or frame
    kTopFieldFirst = 2,
    kBottomFieldFirst = 3,
};

// A ratio of two integers, in lowest terms; 0/0 where the stream gives none.
struct Ratio {
    int32_t num, den;
};

// What the analysis and the scan found of the file for its split: where
// the scan starts, and the MPEG audio streams of a system stream.
struct ScanFindings {
    // The first start code (found by AnalyzeMPEG) and its file offset.
    int64_t firstOffset;
    uint32_t firstCode;
    // As the scan met them: bit n for stream 0xC0 + n, and the first one's
    // id (0 when none).
    uint32_t mpegAudio;
    int32_t firstMpegAudio;
};

struct MpegInfo {
    char message[9604];
    int32_t height;
    int32_t width;
    double frameRate;
    double bitRate;
    // Of the first picture, as its sequence header and extensions give
    // them: its field order, and the width over the height of a sample.
    int32_t fieldOrder;
    Ratio sampleAspect;
    int32_t frameNumber;
    unsigned char *Clip;  // indexable from -384 to 639
    PicEntry *picIndex;
    // Beside picIndex, with its capacity: each picture's bytes of the video
    // elementary stream, from its first header (sequence, GOP or picture) to
    // the next picture's (a field pair's two fields together).
    uint32_t *picSize;
    int64_t *gopIndex;
    int32_t picCapacity;
    int32_t gopCapacity;
    int32_t gopCount;
    int32_t picCount;
    uint8_t hasAudio;
    ScanFindings findings;  // set by every analysis
    HostCallback callback;
    int32_t outputMode;  // kOutputRgbRows after an analysis
    char path[kRecordPathSize];  // the whole path; longer ones are refused
};

// Null until the first AnalyzeMPEG, then always the one record.
extern MpegInfo *currentInfo;

// outputMode: the frames of a run's window go to the callback as RGB rows.
constexpr int32_t kOutputRgbRows = 9;

// Small integers in the callback's pointer arguments.
inline char *CallbackArg(intptr_t v) { return reinterpret_cast<char *>(v); }
inline intptr_t CallbackValue(const void *p) { return reinterpret_cast<intptr_t>(p); }
