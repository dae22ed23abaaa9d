#include "present/frame_sink.h"

#include <cstdlib>
#include <cstring>

#include "base/hooks.h"
#include "decoder/large_buffer.h"

unsigned char *FrameBuffer = nullptr;
int FrameCounter = 0;

namespace {

// What the sink knows of FrameBuffer and the frame going into it.
struct FrameSinkState {
    int width = 0;       // the size FrameBuffer was made for
    int height = 0;
    int rowsStored = 0;  // rows stored of the frame being assembled
    bool fields = false;       // the frame being assembled came as two fields
    bool lastFields = false;   // so did the last complete one
    int toShow = 0;            // the frame whose completion is shown (-2)
    FieldLayout layout = FieldLayout::Woven;
};
FrameSinkState sink;

// Makes the buffer match the record's picture size; false when there is
// no picture to hold (or no memory), and rows are then dropped.
bool FitBuffer()
{
    int width = currentInfo ? currentInfo->width : 0;
    int height = currentInfo ? currentInfo->height : 0;
    if (width <= 0 || height <= 0)
        return false;
    if (FrameBuffer && width == sink.width && height == sink.height)
        return true;
    FreeFrameBuffer();
    FrameBuffer = static_cast<unsigned char *>(LargeBufferAlloc((size_t)width * (size_t)height * 3));
    if (!FrameBuffer)
        return false;
    sink.width = width;
    sink.height = height;
    return true;
}

void StartRun(int first)
{
    FrameCounter = first;
    sink.rowsStored = 0;
    FitBuffer();
}

// The buffer row that a row of the frame goes to.
int Place(const HostRow &r)
{
    if (sink.layout == FieldLayout::Woven || r.field == 0)
        return r.row;
    return r.field == 1 ? r.row / 2 : (sink.height + 1) / 2 + r.row / 2;
}

// Where row r goes in FrameBuffer, once the frame it belongs to has the
// buffer (a new frame takes the record's size, which a sequence header met
// during the run may have changed); null for a row that is dropped.
unsigned char *RowPlace(const HostRow &r)
{
    bool sameSize = currentInfo && currentInfo->width == sink.width && currentInfo->height == sink.height;
    if (sink.rowsStored == 0 || r.frame != FrameCounter || !sameSize) {
        sink.rowsStored = 0;
        sink.fields = false;
        FrameCounter = r.frame;
        if (!FitBuffer())
            return nullptr;
    }
    if (!FrameBuffer || r.row < 0 || r.row >= sink.height)
        return nullptr;
    return FrameBuffer + (size_t)Place(r) * (size_t)sink.width * 3;
}

void Row(const HostRow &r)
{
    unsigned char *place = RowPlace(r);
    sink.fields = sink.fields || r.field != 0;
    if (!place || !r.pixels)
        return;
    // A row converted straight into its place needs no copy.
    if (r.pixels != place)
        memcpy(place, r.pixels, (size_t)sink.width * 3);
    if (++sink.rowsStored < sink.height)
        return;
    sink.rowsStored = 0;
    sink.lastFields = sink.fields;
    FrameCounter = r.frame + 1;
    if (r.frame == sink.toShow && Hooks().frameShown)
        Hooks().frameShown(r.frame);
}

}  // namespace

int FrameBufferWidth() { return sink.width; }
int FrameBufferHeight() { return sink.height; }
int RowsStored() { return sink.rowsStored; }
int FrameSinkFrameToShow() { return sink.toShow; }
bool LastFrameInterlaced() { return sink.lastFields; }

void SetFieldLayout(FieldLayout l)
{
    sink.layout = l;
}

FieldLayout GetFieldLayout()
{
    return sink.layout;
}

void FreeFrameBuffer()
{
    LargeBufferFree(FrameBuffer);
    FrameBuffer = nullptr;
    sink.width = sink.height = 0;
}

int FrameSinkCallback(int code, char *text, const char *caption)
{
    switch (code) {
    case kHostRunStart:
        StartRun((int)CallbackValue(text));
        break;
    case kHostShowFrame:
        sink.toShow = (int)CallbackValue(text);
        break;
    case kHostMessage:
        if (Hooks().messageBox)
            Hooks().messageBox(text ? text : "", caption ? caption : "");
        break;
    case kHostReleaseFrame:
        FreeFrameBuffer();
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
