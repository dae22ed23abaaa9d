#include <cstdlib>

#include "base/hooks.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"

namespace {

// Thrown by a fatal error inside DecoderGuarded (decoderCore.guardDepth > 0)
// to unwind to the guard.
struct WorkAbandoned {};

}  // namespace

void DecoderError(const char *text)
{
    if (Hooks().errorText)
        Hooks().errorText(text);
    // Guarded work unwinds to its guard; otherwise the process ends (or a
    // test's replacement throws).
    if (decoderCore.guardDepth > 0)
        throw WorkAbandoned();
    Hooks().fatalExit(1);
    exit(1);  // a replacement that returned
}

bool DecoderGuarded(FunctionRef<void()> work)
{
    decoderCore.guardDepth++;
    try {
        work();
    } catch (const WorkAbandoned &) {
        decoderCore.guardDepth--;
        // The run stopped inside a sequence: its stores go, and the next
        // run resets libmpeg2 and the input at its restart picture.
        DecoderEndSequence();
        return false;
    }
    decoderCore.guardDepth--;
    return true;
}
