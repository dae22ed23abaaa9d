// Hooks with their cookies, put back by the scope that replaced them, and a
// guarded work that captures what it needs.

#include <string>

#include <gtest/gtest.h>

#include "base/hooks.h"
#include "decoder/decoder.h"

namespace {

// Checks that replaced hooks get their state and are undone, and that a fatal decoder error stays
// inside guarded work. Both tests replace entries of the shared hook table under a ScopedHooks,
// which must exist before the first replacement so that its end restores the earlier table, even
// during unwinding.
TEST(Hooks, ACookieReachesItsHookAndTheScopePutsTheHooksBeforeBack)
{
    const CoreHooks before = Hooks();
    int sum = 0;
    auto add = [&sum](int frame) { sum += frame; };
    try {
        ScopedHooks restore;
        Hooks().frameShown = FrameShownHook::To(add);
        // A lambda without captures reaches sum through the cookie. It assigns rather than adds,
        // so sum goes from 3 + 4 = 7 to 9.
        Hooks().progress = {[](void *cookie, int64_t done, int64_t) { return *static_cast<int *>(cookie) = (int)done; },
                            &sum};
        Hooks().frameShown(3);
        Hooks().frameShown(4);
        EXPECT_EQ(sum, 7);
        Hooks().progress(9, 10);
        EXPECT_EQ(sum, 9);
        throw 1;  // the scope ends by unwinding
    } catch (int) {
    }
    EXPECT_EQ(Hooks().frameShown.call, before.frameShown.call);
    EXPECT_EQ(Hooks().progress.call, before.progress.call);
    EXPECT_EQ(Hooks().progress.cookie, before.progress.cookie);
    EXPECT_EQ(Hooks().frameOut.call, before.frameOut.call);
}

TEST(Hooks, AFatalErrorInGuardedWorkEndsThatWorkOnlyWithItsText)
{
    std::string text;
    auto keep = [&text](const char *t) { text = t; };
    ScopedHooks restore;
    Hooks().errorText = decltype(CoreHooks::errorText)::To(keep);
    int steps = 0;
    EXPECT_TRUE(DecoderGuarded([&] { steps++; }));
    EXPECT_FALSE(DecoderGuarded([&] {
        steps++;
        DecoderError("stream damaged\n");
        steps++;  // never reached
    }));
    // One step from the work that succeeds and one from before the error.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(text, "stream damaged\n");
}

}  // namespace
