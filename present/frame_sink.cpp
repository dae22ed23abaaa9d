#include "present/frame_sink.h"

#include <cstdlib>

unsigned char *FrameBuffer = nullptr;
unsigned char *FrameCursor = nullptr;
int PixelColumn = 0;
int PixelRow = 0;
int FrameCounter = 0;
int FrameToShow = 0;
int FrameBufferWidth = 0;
int FrameBufferHeight = 0;

void (*FrameShownHook)(int frame) = nullptr;
void (*MessageBoxHook)(const char *text, const char *caption) = nullptr;

namespace {

// Makes the buffer match the record's picture size; false when there is
// no picture to hold (or no memory), and pixels are then dropped.
bool FitBuffer()
{
    int width = currentInfo ? currentInfo->width : 0;
    int height = currentInfo ? currentInfo->height : 0;
    if (width <= 0 || height <= 0)
        return false;
    if (FrameBuffer && width == FrameBufferWidth && height == FrameBufferHeight)
        return true;
    FreeFrameBuffer();
    FrameBuffer = static_cast<unsigned char *>(malloc((size_t)width * (size_t)height * 3));
    if (!FrameBuffer)
        return false;
    FrameBufferWidth = width;
    FrameBufferHeight = height;
    return true;
}

void StartRun(int first)
{
    FrameCounter = first;
    PixelRow = 0;
    PixelColumn = 0;
    FitBuffer();
    FrameCursor = FrameBuffer;
}

void Pixel(int red, int green, int blue)
{
    // A new frame takes the record's size, which a sequence header met
    // during the run may have changed.
    if (PixelColumn == 0 && PixelRow == 0) {
        if (!FitBuffer())
            return;
        FrameCursor = FrameBuffer;
    }
    if (!FrameCursor)
        return;
    FrameCursor[0] = (unsigned char)blue;
    FrameCursor[1] = (unsigned char)green;
    FrameCursor[2] = (unsigned char)red;
    FrameCursor += 3;
    if (++PixelColumn < FrameBufferWidth)
        return;
    PixelColumn = 0;
    if (++PixelRow < FrameBufferHeight)
        return;
    PixelRow = 0;
    FrameCursor = FrameBuffer;
    int frame = FrameCounter++;
    if (frame == FrameToShow && FrameShownHook)
        FrameShownHook(frame);
}

}  // namespace

void FreeFrameBuffer()
{
    free(FrameBuffer);
    FrameBuffer = nullptr;
    FrameCursor = nullptr;
    FrameBufferWidth = FrameBufferHeight = 0;
}

int FrameSinkCallback(int code, char *text, const char *caption)
{
    if (code >= 0) {
        Pixel(code, (int)CallbackValue(text), (int)CallbackValue(caption));
        return 0;
    }
    switch (code) {
    case -1:
        StartRun((int)CallbackValue(text));
        break;
    case -2:
        FrameToShow = (int)CallbackValue(text);
        break;
    case -3:
        if (MessageBoxHook)
            MessageBoxHook(text ? text : "", caption ? caption : "");
        break;
    case -4:
        FreeFrameBuffer();
        break;
    default:
        break;
    }
    return 0;
}
