// The hooks' production functions: the one place that names the defaults
// of every layer, so that the layers themselves call out only through
// base/hooks.h.

#include "base/hooks.h"

#include <cstdlib>

#include "access/access.h"
#include "analysis/analysis.h"
#include "decoder/decoder.h"

namespace {

constexpr CoreHooks kDefaults{
    {[](void *run, const DecoderFrame &frame, int offset, int stride, int rows, int n) {
        DecoderFrameOut(static_cast<DecodeRun *>(run), frame, offset, stride, rows, n);
    }},
    {[](void *, int n, int k) { DecoderDecodePicture(n, k); }},
    {[](void *, int status) { exit(status); }},
    {[](void *, size_t bytes) { return malloc(bytes); }},
    {},
    {},
    {},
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
