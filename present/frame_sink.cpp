#include "present/frame_sink.h"

#include <cstdlib>
#include <cstring>

#include "base/hooks.h"
#include "decoder/large_buffer.h"

unsigned char *FrameBuffer = nullptr;
int FrameCounter = 0;

// Makes the buffer match the record's picture size; false when there is
// no picture to hold (or no memory), and rows are then dropped.
bool FrameSink::FitBuffer()
{
    int width = currentInfo ? currentInfo->width : 0;
    int height = currentInfo ? currentInfo->height : 0;
    if (width <= 0 || height <= 0)
        return false;
    if (made_ && FrameBuffer == made_ && width == width_ && height == height_)
        return true;
    FreeBuffer();
    made_ = static_cast<unsigned char *>(LargeBufferAlloc((size_t)width * (size_t)height * 3));
    FrameBuffer = made_;
    if (!made_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void FrameSink::StartRun(int first)
{
    FrameCounter = first;
    rowsStored_ = 0;
    FitBuffer();
}

// The buffer row that a row of the frame goes to.
int FrameSink::Place(const HostRow &r) const
{
    if (layout_ == FieldLayout::Woven || r.field == 0)
        return r.row;
    return r.field == 1 ? r.row / 2 : (height_ + 1) / 2 + r.row / 2;
}

// Where row r goes in FrameBuffer, once the frame it belongs to has the
// buffer (a new frame takes the record's size, which a sequence header met
// during the run may have changed); null for a row that is dropped.
unsigned char *FrameSink::RowPlace(const HostRow &r)
{
    bool sameSize = currentInfo && currentInfo->width == width_ && currentInfo->height == height_;
    if (rowsStored_ == 0 || r.frame != FrameCounter || !sameSize || FrameBuffer != made_) {
        rowsStored_ = 0;
        fields_ = false;
        FrameCounter = r.frame;
        if (!FitBuffer())
            return nullptr;
    }
    if (!made_ || r.row < 0 || r.row >= height_)
        return nullptr;
    return made_ + (size_t)Place(r) * (size_t)width_ * 3;
}

void FrameSink::Row(const HostRow &r)
{
    unsigned char *place = RowPlace(r);
    fields_ = fields_ || r.field != 0;
    if (!place || !r.pixels)
        return;
    // A row converted straight into its place needs no copy.
    if (r.pixels != place)
        memcpy(place, r.pixels, (size_t)width_ * 3);
    if (++rowsStored_ < height_)
        return;
    rowsStored_ = 0;
    lastFields_ = fields_;
    FrameCounter = r.frame + 1;
    if (r.frame == toShow_ && Hooks().frameShown)
        Hooks().frameShown(r.frame);
}

void FrameSink::FreeBuffer()
{
    if (FrameBuffer == made_)
        FrameBuffer = nullptr;
    LargeBufferFree(made_);
    made_ = nullptr;
    width_ = height_ = 0;
}

int FrameSink::Call(void *sink, int code, char *text, const char *caption)
{
    return static_cast<FrameSink *>(sink)->Receive(code, text, caption);
}

int FrameSink::Receive(int code, char *text, const char *caption)
{
    switch (code) {
    case kHostRunStart:
        StartRun((int)CallbackValue(text));
        break;
    case kHostShowFrame:
        toShow_ = (int)CallbackValue(text);
        break;
    case kHostMessage:
        if (Hooks().messageBox)
            Hooks().messageBox(text ? text : "", caption ? caption : "");
        break;
    case kHostReleaseFrame:
        FreeBuffer();
        break;
    case kHostRow:
        if (text)
            Row(*reinterpret_cast<const HostRow *>(text));
        break;
    case kHostRowPlace:
        if (text) {
            auto *ask = reinterpret_cast<HostRowPlace *>(text);
            ask->place = RowPlace(ask->row);
        }
        break;
    default:
        break;
    }
    return 0;
}
