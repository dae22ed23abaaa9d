// The places where the core calls out of itself: the pixel output that
// takes the decoder's frames, the picture decoder the decode run drives, the
// end of the process after a fatal error, the index allocation, the
// window's frame and message display, the progress of long operations,
// what the decoder reports to the record, and the release of the frames
// frame access keeps.
// One structure, set up once at start-up by the program (or a test), with
// the production functions (or nothing) as its defaults; a replacement may
// call the default it replaces. The defaults name functions of every layer,
// so they are defined above them all (access/core_hooks.cpp); the layers
// that call out include only this header.
#pragma once

#include <cstddef>
#include <cstdint>

struct DecoderFrame;
struct DecoderSequence;

// One call out of the core: a function and the cookie it is handed back
// first, as the one who installed it gave them. Empty (no function) unless
// set; called as hook(args...).
template <typename Signature>
struct Hook;
template <typename R, typename... Args>
struct Hook<R(Args...)> {
    R (*call)(void *cookie, Args...) = nullptr;
    void *cookie = nullptr;

    explicit operator bool() const { return call != nullptr; }
    R operator()(Args... args) const { return call(cookie, args...); }
    // A hook that calls target(args...); target must outlive its use.
    template <typename F>
    static Hook To(F &target)
    {
        return {[](void *c, Args... args) -> R { return (*static_cast<F *>(c))(args...); }, &target};
    }
};

// done of total units: file bytes for the scan and the split, frames for
// a decode run. Returns non-zero to stop the operation.
using ProgressHook = Hook<int(int64_t done, int64_t total)>;
using FrameShownHook = Hook<void(int frame)>;
using MessageBoxHook = Hook<void(const char *text, const char *caption)>;

struct CoreHooks {
    // Each frame (or field) the decoder hands out; DecoderFrameOut. Its
    // cookie is the decode run taking the frames, which the run sets for
    // its Next (null outside a run): a replacement passes it on to
    // DecoderFrameOut.
    Hook<void(const DecoderFrame &frame, int offset, int stride, int rows, int n)> frameOut;
    // Each picture the decode run decodes; DecoderDecodePicture.
    Hook<void(int n, int k)> decodePicture;
    // After a fatal error's message: exit. A replacement must not return
    // (tests and fuzzers throw).
    Hook<void(int status)> fatalExit;
    // The picture and GOP indexes' memory; malloc.
    Hook<void *(size_t bytes)> indexAlloc;
    // The frame to show is complete in the frame buffer; nothing.
    FrameShownHook frameShown;
    // A message box (code -3 of the host callback); nothing.
    MessageBoxHook messageBox;
    // How far the scan, a split or a decode run is, and whether to stop it
    // (base/progress.h); nothing.
    ProgressHook progress;
    // The picture size and rates of each sequence header and extension the
    // decoder parses; into the record.
    Hook<void(const DecoderSequence &sequence)> sequenceParsed;
    // A fatal error's text, before the fatal exit; to the record's callback
    // (kHostMessage, caption "Error").
    Hook<void(const char *text)> errorText;
    // Before another file is analysed and when one is released: what frame
    // access keeps of the loaded file goes; ReleaseFrameAccess.
    Hook<void()> releaseFrames;
};

// The hooks in use; fields are replaced through this reference.
CoreHooks &Hooks();
// The production functions.
CoreHooks DefaultHooks();

// Hooks replaced for a scope: those in use when it is made are put back
// when it ends, whatever was installed in between.
class ScopedHooks {
public:
    ScopedHooks() : saved_(Hooks()) {}
    ~ScopedHooks() { Hooks() = saved_; }
    ScopedHooks(const ScopedHooks &) = delete;
    ScopedHooks &operator=(const ScopedHooks &) = delete;

private:
    CoreHooks saved_;
};
