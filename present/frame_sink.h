// The user interface's end of the host callback, without a window system:
// delivered rows are assembled into FrameBuffer, one frame after another.
// The window program shows frames and message boxes through two hooks.
#pragma once

#include "analysis/mpeg_info.h"

// Blue, green, red per pixel; rows top to bottom, packed without padding.
// Null until the first run after a load (-1), freed by -4.
extern unsigned char *FrameBuffer;
extern int FrameCounter;  // number of the frame being assembled

// Where the rows of an interlaced frame (handed out as its two fields) go:
// woven, each at its own frame row, as the frame is; or the fields stacked,
// the top field's rows in the upper part (one row more for an odd height)
// and the bottom field's below them, for looking at the fields apart.
// Progressive frames are the same either way. Woven unless set.
enum class FieldLayout { Woven, Stacked };

// A host's end of the callback (the window's, zunt-cli's, a test's): the
// buffer it assembles frames in, which FrameBuffer names while this sink
// fills it, what it knows of that buffer and of the frame going into it.
// The sink frees its buffer when it ends.
//
// The callback (Callback(), or Receive called directly): -1 starts a run
// (text = first frame number), -2 sets the frame to show, -3 shows a
// message box (text, caption), -4 frees FrameBuffer, -5 stores one row (text
// points to a HostRow), -6 names the row's place in FrameBuffer, where it
// is converted (text points to a HostRowPlace). Other codes are ignored.
// Always returns 0. When frame number `frame` is complete in FrameBuffer
// and is the frame to show (Width() x Height() pixels), it calls the
// frameShown hook (base/hooks.h), which may set another frame to show (-2),
// e.g. to collect a series of frames; for -3 the messageBox hook, which
// shows text with caption and an OK button.
class FrameSink {
public:
    FrameSink() = default;
    ~FrameSink() { FreeBuffer(); }
    FrameSink(const FrameSink &) = delete;
    FrameSink &operator=(const FrameSink &) = delete;

    // The callback to hand to AnalyzeMPEG: this sink's Receive.
    HostCallback Callback() { return {Call, this}; }
    int Receive(int code, char *text, const char *caption);

    // The size the buffer was made for. It follows the record's size at
    // the start of every run and of every frame, so a later sequence of
    // another size gets a buffer of its own size; a frame never writes past
    // the end.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Rows stored of the frame being assembled.
    int RowsStored() const { return rowsStored_; }
    // The frame whose completion calls the frameShown hook (set by -2).
    int FrameToShow() const { return toShow_; }
    // The last frame completed in FrameBuffer came as two fields.
    bool LastFrameInterlaced() const { return lastFields_; }
    void SetFieldLayout(FieldLayout layout) { layout_ = layout; }
    FieldLayout GetFieldLayout() const { return layout_; }
    // Frees FrameBuffer (as -4 does).
    void FreeBuffer();

private:
    static int Call(void *sink, int code, char *text, const char *caption);
    bool FitBuffer();
    void StartRun(int first);
    int Place(const HostRow &r) const;
    unsigned char *RowPlace(const HostRow &r);
    void Row(const HostRow &r);

    unsigned char *made_ = nullptr;  // the buffer this sink made (FrameBuffer while it fills it)
    int width_ = 0;  // the size it was made for
    int height_ = 0;
    int rowsStored_ = 0;       // rows stored of the frame being assembled
    bool fields_ = false;      // the frame being assembled came as two fields
    bool lastFields_ = false;  // so did the last complete one
    int toShow_ = 0;           // the frame whose completion is shown (-2)
    FieldLayout layout_ = FieldLayout::Woven;
};
