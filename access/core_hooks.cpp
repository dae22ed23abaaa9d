// The hooks' production functions: the one place that names the defaults
// of every layer, so that the layers themselves call out only through
// base/hooks.h.

#include "base/hooks.h"

#include <cstdlib>

#include "access/access.h"
#include "analysis/analysis.h"
#include "decoder/decoder.h"

namespace {

[[noreturn]] void EndProcess(int status) { exit(status); }

constexpr CoreHooks kDefaults{
    DecoderFrameOut,
    DecoderDecodePicture,
    EndProcess,
    malloc,
    nullptr,
    nullptr,
    {nullptr, nullptr},
    {[](void *, const DecoderSequence &sequence) { RecordSequence(sequence); }},
    {[](void *, const char *text) { RecordErrorText(text); }},
    {[](void *) { ReleaseFrameAccess(); }},
};

// Constant-initialised, so that it holds the defaults before any other
// initialisation runs.
constinit CoreHooks hooks = kDefaults;

}  // namespace

CoreHooks &Hooks() { return hooks; }

CoreHooks DefaultHooks() { return kDefaults; }
