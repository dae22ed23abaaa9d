// The pixel output: frames the decoder hands out, converted to RGB rows
// and sent to the record's host callback, one row message (kHostRow) each.
#pragma once

#include "decoder/decoder.h"

class DecodeRun;
struct HandedFrame;

// A converter of frames with the row buffers it needs (a chroma row at
// half and at full width, a row of pixels), made for the picture size it
// meets and kept from frame to frame until that changes. Whoever converts
// owns one: frame access for its deliveries, a benchmark or a test.
class PixelOutput {
public:
    PixelOutput() = default;
    ~PixelOutput() { Free(); }
    PixelOutput(const PixelOutput &) = delete;
    PixelOutput &operator=(const PixelOutput &) = delete;

    // Converts and sends a frame a decode run handed out, as its hand-out
    // would have: rows, or the two fields one after the other.
    void SendFrame(const HandedFrame &frame);
    // Converts the rows offset, offset + stride, ... of frame n and sends
    // each to the host as a row message.
    void SendRGB(const DecoderFrame &frame, int offset, int stride, int rows, int n);
    // Gives the row buffers back; the next conversion makes them again.
    void Free();

private:
    void MakeRows(int codedWidth, int width);

    unsigned char *halfCb_ = nullptr, *halfCr_ = nullptr;  // vertically filtered chroma rows (4:2:0)
    unsigned char *fullCb_ = nullptr, *fullCr_ = nullptr;  // chroma rows at full width
    unsigned char *pixels_ = nullptr;                      // the row of pixels sent
    int rowsWidth_ = 0, rowsPixels_ = 0;  // the coded width and the picture width they were made for
};

// The frameOut hook's production function: one frame (or field) of a frame
// store; offset and stride count luma samples, rows is the number of rows
// handed over. Inside a decode run (run: the hook's cookie, which the run
// sets for its Next) the frame goes to the run; outside one it is converted
// and sent at once, with row buffers of its own.
void DecoderFrameOut(DecodeRun *run, const DecoderFrame &frame, int offset, int stride, int rows, int n);

// Rows of the field of an interlaced frame that starts at row offset /
// coded width: every frame row of its parity, so that an odd height gets
// its last row (the top field has one row more).
int FieldRows(const DecoderFrame &frame, int offset);
