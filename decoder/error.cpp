#include <cstdlib>

#include "base/hooks.h"
#include "decoder/decoder.h"

namespace {

// Work run through DecoderGuarded; its fatal errors unwind to the guard.
int guardDepth = 0;
struct WorkAbandoned {};

}  // namespace

void DecoderError(const char *text)
{
    if (Hooks().errorText)
        Hooks().errorText(text);
    // Guarded work unwinds to its guard; otherwise the process ends (or a
    // test's replacement throws).
    if (guardDepth > 0)
        throw WorkAbandoned();
    Hooks().fatalExit(1);
    exit(1);  // a replacement that returned
}

bool DecoderGuarded(FunctionRef<void()> work)
{
    guardDepth++;
    try {
        work();
    } catch (const WorkAbandoned &) {
        guardDepth--;
        // The run stopped inside a sequence: its stores go, and the next
        // run resets libmpeg2 and the input at its restart picture.
        DecoderEndSequence();
        return false;
    }
    guardDepth--;
    return true;
}
