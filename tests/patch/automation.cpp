// Timed values, ramps and choice changes take effect at their exact samples.
#include <gtest/gtest.h>

#include "tests/patch/fixture.h"

namespace {

using namespace patch_test;

class AutomationTiming : public ::testing::TestWithParam<int32_t> {};

TEST_P(AutomationTiming, ChangesLandOnTheirSamples) {
    modhost::Patch patch(48000.0f, GetParam());
    AddProbe(patch, "wave", kClock);  // Level copies In sample by sample
    AddProbe(patch, "events", kStamp);
    for (const char* module : {"wave", "events"}) {
        const modhost::PinRef in = Pin(patch, module, "In");
        patch.SetValue(in, 0.125f);
        patch.SetValueAt(in, 37, 0.25f);
        patch.Ramp(in, 50, 60, 0.0f, 1.0f);
        patch.Ramp(in, 70, 74, std::nullopt, 0.0f);  // from what the input holds: 1.0
    }
    patch.SetChoiceAt(Pin(patch, "wave", "Mode"), 80, kCalls);
    patch.Record(Pin(patch, "wave", "Level"));
    patch.Record(Pin(patch, "wave", "Out"));
    patch.Record(Pin(patch, "events", "Out"));
    patch.Record(Pin(patch, "events", "Status"));
    const modhost::Recording r = OpenAndRender(patch, 100);
    const auto& level = r.channels[0].samples;
    const auto& out = r.channels[1].samples;
    const auto& stamp = r.channels[2].samples;
    const auto& status = r.channels[3].samples;
    for (int k = 0; k < 80; ++k) {
        SCOPED_TRACE(k);
        float expected = k < 37 ? 0.125f : 0.25f;
        if (k >= 50) expected = k < 60 ? static_cast<float>((k - 50) / 10.0) : 1.0f;
        if (k >= 70) expected = k < 74 ? static_cast<float>(1.0 - (k - 70) / 4.0) : 0.0f;
        EXPECT_EQ(level[k], expected);
        EXPECT_EQ(out[k], static_cast<float>(k));
    }
    EXPECT_EQ(out[80], 1.0f);  // the first call in the new mode starts at the change

    // Each event shows one sample after it: when, and what status it carried.
    struct Expected { int sample; float stamp; float status; };
    for (const Expected& e : {Expected{20, 0, 1}, Expected{38, 37, 1}, Expected{51, 50, 2},
                              Expected{61, 60, 1}, Expected{71, 70, 2}, Expected{75, 74, 1}}) {
        SCOPED_TRACE(e.sample);
        EXPECT_EQ(stamp[e.sample], e.stamp);
        EXPECT_EQ(status[e.sample], e.status);
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, AutomationTiming, ::testing::Values(1, 16, 64));

TEST(Automation, OverlappingRampIsRefused) {
    modhost::Patch patch(48000.0f, 16);
    AddProbe(patch, "p", kClock);
    patch.Ramp(Pin(patch, "p", "In"), 10, 20, 0.0f, 1.0f);
    patch.SetValueAt(Pin(patch, "p", "In"), 15, 0.5f);
    EXPECT_THROW(patch.Open(), modhost::PatchError);
}

}  // namespace
