// The operations through which analysis, frame access and the demultiplexer
// drive the MPEG video decoder: input, header parsing, picture decoding,
// frame hand-out and the fatal-error hook.
#pragma once

#include <cstdint>

#include "base/function_ref.h"
#include "decoder/input_state.h"

// ---- input ----------------------------------------------------------------

// 1 when the input is a system (program) stream: only the payload of video
// stream 0xE0 reaches the decoder, and 0x000001B9 ends the input.
extern int systemStream;

// Empties the bit window and refills it from the descriptor's position.
// Past the end of the input the window yields sequence end codes.
// The reader's buffer is kept from one call to the next.
void DecoderInitInput();
// Frees the input's buffers (the release of a stream); the next
// DecoderInitInput makes them anew.
void DecoderReleaseInput();
uint32_t DecoderPeekBits(int n);  // n from 1 to 32; nothing consumed
// Skips to the next 0x000001 prefix.
void DecoderNextStartCode();
// File offset of the byte that the window's next whole byte came from.
int64_t DecoderInputOffset();

// ---- headers --------------------------------------------------------------

void DecoderInitIdct();
// Reads sequence, extension and GOP headers up to and including a picture
// header with its extensions (returns 1) or a sequence end code (returns 0).
// Returns 2 before a GOP or sequence header that follows a first field
// alone: that field is a frame of its own (DecoderEndLoneField), then
// reading goes on.
int DecoderReadHeaders();

// Stream-level state from our own header parsing (held by the decoder core,
// decoder/decoder_core.h).
struct DecoderStreamState {
    int mpeg2;               // 1 once a sequence extension was parsed
    int progressiveSequence; // 1 for MPEG-1
    int chromaFormat;        // 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4
    int matrixCoefficients;  // the last colour description of an MPEG-2 sequence (MPEG-1 frames: 5)
    int pictureCodingType;   // of the picture header read last: 1 I, 2 P, 3 B
    int pictureStructure;    // 1 top field, 2 bottom field, 3 frame
    int progressiveFrame;    // of the picture header read last
    int topFieldFirst;
    int aspectRatioCode;     // aspect_ratio_information of the last sequence header
    int displayWidth;        // its sequence display extension's size; 0 without one
    int displayHeight;
};

// The picture size and rates the last sequence header and its extension
// gave, as the decoder parsed them (decoderCore.sequence); handed out
// through the sequenceParsed hook after each, so that the record keeps them.
struct DecoderSequence {
    int32_t width, height;
    double frameRate, bitRate;
};

// Resets what a new file must not inherit from the file before it.
void DecoderResetStreamState();

// ---- decoding -------------------------------------------------------------

// Positions decoding at the picture whose start code begins at pictureOffset:
// the decoder is reset and primed with the sequence header in force there,
// and input units that start before pictureOffset are passed over. Call after
// the descriptor has been positioned and DecoderInitInput has run.
void DecoderRestartAt(int64_t pictureOffset);
// After DecoderRestartAt: B-pictures that start before offset are passed
// over whole (the leading B-pictures of a file's first I-picture, which the
// index does not list).
void DecoderPassOverBPicturesBefore(int64_t offset);
// Input units that start before offset are passed over (as after
// DecoderRestartAt), for reading headers from a point inside a packet.
void DecoderPassOverBefore(int64_t offset);

void DecoderBeginSequence();
void DecoderEndSequence();
// n: frame number of this picture; k: frames completed before it in the run.
void DecoderDecodePicture(int n, int k);
// Ends the picture decoded last as DecoderDecodePicture ends a whole one.
void DecoderEndPicture(int n, int k);
// The same for a first field whose second field never came (its sequence
// ended), which is a frame of its own as the index lists it: the rows of
// the missing field repeat those of the field decoded.
void DecoderEndLoneField(int n, int k);
void DecoderFlushLastFrame(int n);
// After the first field of a field pair its picture_structure (1 top,
// 2 bottom), 0 otherwise.
int DecoderSecondFieldPending();

// One frame as it is handed out: the planes of the store it was decoded
// into, with that store's geometry and the picture's flags, so that the
// pixel output needs nothing else from the decoder.
struct DecoderFrame {
    unsigned char *planes[3];       // luma, Cb, Cr
    int codedWidth, codedHeight;    // the luma plane; its stride is codedWidth
    int chromaWidth, chromaHeight;  // each chroma plane; its stride is chromaWidth
    int chromaFormat;               // 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4
    int mpeg2;                      // decoded as MPEG-2 (selects the horizontal chroma filter)
    int progressiveFrame;           // selects the vertical chroma filter
    int pictureStructure;           // 3 frame picture; 1, 2 a field pair
    int matrixCoefficients;
};

// ---- system layer helpers --------------------------------------------------

// FindPackStartBefore (container/packet_walker.h) and TransportPacketStart
// (container/transport.h) in the analysed file.
int64_t FindPackStartBefore(int64_t pos);
int64_t TransportPacketStart(int64_t offset);

// ---- fatal errors ---------------------------------------------------------

// Hands text to the errorText hook (the record's callback shows it) and ends
// the process with status 1 through the fatalExit hook (base/hooks.h).
[[noreturn]] void DecoderError(const char *text);
// Runs work() so that a DecoderError inside it ends only that work: the
// text is shown as always, then the work unwinds and the result is false.
// The window program runs its loads and decode runs so; zunt-cli does not.
bool DecoderGuarded(FunctionRef<void()> work);

// ---- sequence headers met by the scan -------------------------------------

// A sequence header whose picture has no width or no height (with the size
// bits of its sequence extension, when one follows) announces no picture:
// it is damage, and neither the scan nor a decode run takes it as a
// sequence header. sizeBits: the 24 bits after its start code;
// sizeExtension: horizontal_size_extension << 2 | vertical_size_extension.
constexpr bool SequenceAnnouncesAPicture(uint32_t sizeBits, unsigned sizeExtension)
{
    return ((sizeExtension >> 2 & 3) << 12 | (sizeBits >> 12 & 0xFFF)) != 0 &&
           ((sizeExtension & 3) << 12 | (sizeBits & 0xFFF)) != 0;
}

// The scan notes where each sequence header starts, so that a decode run can
// start with the sequence header in force at its restart picture.
void DecoderNoteSequenceHeader(int64_t offset);
void DecoderForgetSequenceHeaders();
// Offset of the last sequence header before pos, or -1.
int64_t DecoderSequenceHeaderBefore(int64_t pos);
// Offset of the first sequence header the scan met, or -1.
int64_t DecoderFirstSequenceHeader();
