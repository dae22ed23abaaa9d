#include "base/hooks.h"

#include <cstdlib>

#include "decoder/decoder.h"

namespace {

[[noreturn]] void EndProcess(int status) { exit(status); }

constexpr CoreHooks kDefaults{DecoderFrameOut, DecoderDecodePicture, EndProcess, malloc, nullptr, nullptr, {nullptr, nullptr}};

// Constant-initialised, so that it holds the defaults before any other
// initialisation runs.
constinit CoreHooks hooks = kDefaults;

}  // namespace

CoreHooks &Hooks() { return hooks; }

CoreHooks DefaultHooks() { return kDefaults; }
