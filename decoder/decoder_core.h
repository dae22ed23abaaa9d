// Everything the decoder core keeps between calls, in one instance: the
// stream state of our own header parsing, the parser's carry from one
// header to the next, libmpeg2 with the bookkeeping of how it is fed and
// which store it writes, and the three frame stores of a sequence run.
// (The input's bit window is the input layer's; the file it reads is here.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/decoder.h"

struct mpeg2dec_s;

enum { STORE_BACKWARD = 0, STORE_FORWARD = 1, STORE_AUX = 2 };

struct FrameStore {
    // Its planes, with the geometry and flags of the picture decoded into
    // it as the picture decoder had them (at allocation: the stores' own
    // geometry, a progressive frame).
    DecoderFrame frame;
    int progressiveSequence;
};

// What a sequence header with its extension fixes for a sequence run: the
// record's size, and the stream state that the frame stores and the
// hand-out follow.
struct SequenceShape {
    int width, height, chromaFormat, mpeg2, progressiveSequence;
    bool operator==(const SequenceShape &) const = default;
};

// Where the header parser stands: an extension that sets values is taken
// only in its place in the syntax.
enum class HeaderPlace { Other, SequenceHeader, SequenceExtensions, PictureHeader, PictureExtensions };

struct DecoderCore {
    // ---- the input ------------------------------------------------------------
    DecoderInputState input;

    // ---- our own parse of the headers ---------------------------------------
    DecoderStreamState stream;
    DecoderSequence sequence;  // picture size and rates of the last sequence header
    unsigned frameRateCode, bitRateValue;  // of the last sequence header, for its extension
    HeaderPlace place = HeaderPlace::Other;
    // Inside a sequence run (DecoderBeginSequence .. DecoderEndSequence),
    // and the shape its frame stores were made for.
    bool sequenceRunOpen;
    SequenceShape runShape;
    bool inDamagedSequence;  // since a sequence header that announces no picture
    std::vector<int64_t> sequenceOffsets;  // where the scan met sequence headers

    // Work run through DecoderGuarded, nested this deep: a fatal error
    // unwinds to the guard instead of ending the process.
    int guardDepth = 0;

    // ---- libmpeg2 and how it is fed -----------------------------------------
    mpeg2dec_s *mpeg2;                // one for the whole process
    std::vector<void *> mpeg2Memory;  // its allocations through our zeroing hook
    bool feeding;                     // inside a decode run
    int64_t passOverBefore = -1;      // units starting before this offset are dropped; -1: none
    // B-pictures (first fields, and the second fields of those) starting
    // before this offset are passed over whole; -1: none. The picture being
    // passed over is not fed, up to the next unit that is not its own.
    int64_t passOverBBefore = -1;
    bool passingPicture = false;
    size_t alreadyFed;                // bytes of the next unit given to libmpeg2 early
    // When our stores were made anew or the picture size changed at a
    // sequence header, libmpeg2 may still refer to pictures in stores that
    // are gone (its references, kept across sequences). It is reset then
    // and given the new sequence's headers again, as at a restart.
    uint64_t storesKnown;              // the generation of the stores it was given at its last sequence (0: none)
    unsigned geometryKnown[4];         // its sizes then: width, height, chroma width, chroma height
    bool restartWanted;
    std::vector<uint8_t> sinceSequence;  // bytes fed since a sequence header began
    bool recording;

    // ---- which store holds which picture --------------------------------------
    // A reference picture goes into the older reference store.
    int olderRef = STORE_FORWARD, newerRef = STORE_BACKWARD, currentStore = STORE_AUX;
    bool currentIsB;
    bool assigned;   // the decoder took a store for the current picture
    bool ownStores = true;  // false when libmpeg2's geometry disagrees with ours: it keeps its own
    int secondFieldPending;  // after the first field of a field pair: its structure (1 top, 2 bottom)

    // ---- what a damaged picture lacks (decoder/concealment.cpp) --------------
    bool runPicture[3];      // the store holds a reference decoded since the decoder's reset
    bool sliceFed;           // a slice of the picture (field) being decoded was fed
    bool pictureConcealed;   // the picture (field) being decoded is concealed whole: its slices go unread
    // The reference store put aside while the second field of an I-frame
    // decodes (-1: none), and its planes as they were.
    int heldStore = -1;
    std::vector<unsigned char> heldPlanes;

    // ---- the frame stores -----------------------------------------------------
    FrameStore stores[3];
    // The stores outlive a sequence run; what the next one finds in them is
    // cleared first (storesStale), as in stores made anew, and each making or
    // clearing is a new generation for the restart rule above.
    uint64_t storesGeneration = 0;
    bool storesStale = false;
    DecoderFrame allocated;  // the geometry the stores were made for
    DecoderFrame blank;      // black planes of the record's size, when a frame needs them
    int blankLuma, blankChroma;       // its plane sizes

    // A new file: the stream state and the parser's carry start afresh, so
    // that nothing of the file before is inherited.
    void ResetForFile();
    // A new decode run: feeding, the pass-over and the field pairing start
    // afresh; the stream state from the analysis stays.
    void ResetForRun();
};

extern DecoderCore decoderCore;
