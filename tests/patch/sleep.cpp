// A module that asked for sleep is not called until an event is due, and its buffer stays.
#include <gtest/gtest.h>

#include "tests/patch/fixture.h"

namespace {

using namespace patch_test;

// The probe counts its process calls into its output and asks for sleep once block size + 2
// samples have passed since its last pin event: with blocks of 16, after its second call.
// An event at sample 100 wakes it inside the seventh block.
TEST(PatchSleep, SleepingModuleIsNotCalledAndKeepsItsBuffer) {
    modhost::Patch patch(48000.0f, 16);
    AddProbe(patch, "sleeper", kCalls);
    patch.SetValueAt(Pin(patch, "sleeper", "In"), 100, 0.5f);
    patch.Record(Pin(patch, "sleeper", "Out"));
    patch.SetLogging(true);
    const modhost::Recording r = OpenAndRender(patch, 256);
    const auto& calls = r.channels[0].samples;
    for (int k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        // Calls 1 and 2 fill blocks 0 and 1; asleep, samples 32..99 keep call 2's value;
        // woken at 100, call 3 covers 100..111 and call 4 the next block, then sleep again.
        const float expected = k < 16 ? 1.0f : k < 100 ? 2.0f : k < 112 ? 3.0f : 4.0f;
        EXPECT_EQ(calls[k], expected);
    }
    // It asked on calls 2 and 4 only, since it was not called in between.
    EXPECT_EQ(patch.Module(0).Count(HC_SLEEP), 2);
}

// The unit delay switched off writes zeros and sleeps; switched on later it runs again.
TEST(PatchSleep, UnitDelayWakesWhenSwitchedOn) {
    if (!HaveRealModules({"unit_delay"})) GTEST_SKIP() << "unit_delay.so is not built";
    modhost::Patch patch(48000.0f, 64);
    AddProbe(patch, "source", kClock);
    const int delay = patch.AddModule("delay", modhost::ModuleLibrary::Load(RealModulePath("unit_delay")));
    patch.Connect(Pin(patch, "source", "Out"), patch.FindPin(delay, "Signal In"));
    patch.SetChoiceAt(patch.FindPin(delay, "Active"), 300, 1);
    patch.Record(patch.FindPin(delay, "Out"));
    patch.SetLogging(true);
    const modhost::Recording r = OpenAndRender(patch, 512);
    const auto& out = r.channels[0].samples;
    for (int k = 0; k < 512; ++k) {
        SCOPED_TRACE(k);
        // The first output sample after switching on is the held sample, 0.
        EXPECT_EQ(out[k], k <= 300 ? 0.0f : static_cast<float>(k - 1));
    }
    EXPECT_GT(patch.Module(delay).Count(HC_SLEEP), 0);
}

}  // namespace
