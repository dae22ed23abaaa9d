/*
 * Passes each pixel's index as three bytes through a function pointer to a callback that appends
 * them to one reused buffer at a shared cursor.
 */
#include "bench/bare_call.h"

#include <vector>

#include "analysis/mpeg_info.h"

namespace {

unsigned char *bareCursor;

int BareCallback(int code, char *text, const char *caption)
{
    bareCursor[0] = (unsigned char)CallbackValue(caption);
    bareCursor[1] = (unsigned char)CallbackValue(text);
    bareCursor[2] = (unsigned char)code;
    bareCursor += 3;
    return 0;
}

}  // namespace

void CallBare(size_t pixels)
{
    static std::vector<unsigned char> buffer;
    if (buffer.size() < pixels * 3)
        buffer.resize(pixels * 3);
    // Volatile forces the pointer to be read for every call, so the callback cannot be inlined.
    HostCallback volatile callback = BareCallback;
    bareCursor = buffer.data();
    for (size_t i = 0; i < pixels; i++)
        callback((int)(i & 255), CallbackArg((i >> 8) & 255), reinterpret_cast<const char *>(CallbackArg((i >> 16) & 255)));
}
