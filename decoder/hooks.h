// The places where the core calls out of itself: the pixel output that
// takes the decoder's frames, the picture decoder the decode run drives, the
// end of the process after a fatal error, the index allocation, and the
// window's frame and message display. One structure, set up once at
// start-up by the program (or a test), with the production functions (or
// nothing) as its defaults; a replacement may call the default it replaces.
#pragma once

#include <cstddef>

struct DecoderFrame;

struct CoreHooks {
    // Each frame (or field) the decoder hands out; DecoderFrameOut.
    void (*frameOut)(const DecoderFrame &frame, int offset, int stride, int rows, int n);
    // Each picture the decode run decodes; DecoderDecodePicture.
    void (*decodePicture)(int n, int k);
    // After a fatal error's message: exit. A replacement must not return
    // (tests and fuzzers throw).
    void (*fatalExit)(int status);
    // The picture and GOP indexes' memory; malloc.
    void *(*indexAlloc)(size_t bytes);
    // The frame to show is complete in the frame buffer; nothing.
    void (*frameShown)(int frame);
    // A message box (code -3 of the host callback); nothing.
    void (*messageBox)(const char *text, const char *caption);
};

// The hooks in use; fields are replaced through this reference.
CoreHooks &Hooks();
// The production functions.
CoreHooks DefaultHooks();
