// Output statuses travel to connected inputs at their time stamps; order and cycles.
#include <gtest/gtest.h>

#include "tests/patch/fixture.h"

namespace {

using namespace patch_test;
using modhost::Patch;
using modhost::PatchError;

class StatusAcrossBlocks : public ::testing::TestWithParam<int32_t> {};

// A changes its input at the last sample of a 64-sample block and reports its output a
// sample later, in the next block; B, fed by A, must see that event exactly there.
TEST_P(StatusAcrossBlocks, ReachesTheConnectedInputAtItsTimeStamp) {
    Patch patch(48000.0f, GetParam());
    // Added downstream first: the order must come from the connections, not the list.
    AddProbe(patch, "b", kStamp);
    AddProbe(patch, "a", kStamp);
    patch.Connect(Pin(patch, "a", "Out"), Pin(patch, "b", "In"));
    patch.SetValueAt(Pin(patch, "a", "In"), 63, 0.25f);
    patch.Record(Pin(patch, "a", "Out"));
    patch.Record(Pin(patch, "a", "Level"));
    patch.Record(Pin(patch, "b", "Out"));
    patch.Record(Pin(patch, "b", "Level"));
    const modhost::Recording r = OpenAndRender(patch, 200);
    const auto& a_out = r.channels[0].samples;
    const auto& a_level = r.channels[1].samples;
    const auto& b_out = r.channels[2].samples;
    const auto& b_level = r.channels[3].samples;
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        // a: the open-time event at 0, the automated one at 63.
        EXPECT_EQ(a_out[k], k == 0 ? -1.0f : k <= 63 ? 0.0f : 63.0f);
        EXPECT_EQ(a_level[k], k <= 63 ? 0.0f : 0.25f);
        // b: its own open-time event at 0, a's reports at 1 and at 64.
        EXPECT_EQ(b_out[k], k == 0 ? -1.0f : k == 1 ? 0.0f : k <= 64 ? 1.0f : 64.0f);
        EXPECT_EQ(b_level[k], k == 0 ? 0.0f : k == 1 ? -1.0f : k <= 64 ? 0.0f : 63.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, StatusAcrossBlocks, ::testing::Values(1, 7, 64));

TEST(PatchStatus, ConnectedStreamingSourceOpensItsInputAsStreaming) {
    Patch patch(48000.0f, 32);
    AddProbe(patch, "source", kClock);
    AddProbe(patch, "sink", kStamp);
    AddProbe(patch, "alone", kStamp);
    patch.Connect(Pin(patch, "source", "Out"), Pin(patch, "sink", "In"));
    patch.Record(Pin(patch, "sink", "Status"));
    patch.Record(Pin(patch, "alone", "Status"));
    const modhost::Recording r = OpenAndRender(patch, 8);
    EXPECT_EQ(r.channels[0].samples[1], 2.0f);  // PS_STREAMING
    EXPECT_EQ(r.channels[1].samples[1], 1.0f);  // PS_CHANGED_ONCE
}

// Changes due at clock 0 are written before the one open-time status of each input, so
// the module never reacts to the values they replace.
TEST(PatchStatus, OneStatusPerInputAtClock0WithClock0ChangesWritten) {
    Patch patch(48000.0f, 16);
    patch.SetLogging(true);
    const int probe = patch.AddModule("probe", Probe());  // its Mode defaults to Clock
    patch.SetChoiceAt(Pin(patch, "probe", "Mode"), 0, kStamp);
    patch.SetValueAt(Pin(patch, "probe", "In"), 0, 0.25f);
    patch.Record(Pin(patch, "probe", "Level"));
    const modhost::Recording r = OpenAndRender(patch, 4);
    // In Clock mode the probe would report a streaming output; in Stamp mode each In status
    // gives one report, for the sample after it.
    std::vector<modhost::HostCall> reports;
    for (const modhost::HostCall& call : patch.Module(probe).Calls())
        if (call.opcode == HC_SET_PIN_STATUS && call.clock == 0) reports.push_back(call);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value, PS_CHANGED_ONCE);
    EXPECT_EQ(reports[0].ptr, 1);
    EXPECT_EQ(r.channels[0].samples[1], 0.25f);
}

TEST(PatchStatus, FanOutFeedsEveryInputTheSameBuffer) {
    Patch patch(48000.0f, 16);
    AddProbe(patch, "source", kClock);
    AddProbe(patch, "x", kClock);
    AddProbe(patch, "y", kClock);
    patch.Connect(Pin(patch, "source", "Out"), Pin(patch, "x", "In"));
    patch.Connect(Pin(patch, "source", "Out"), Pin(patch, "y", "In"));
    patch.Record(Pin(patch, "x", "Level"));
    patch.Record(Pin(patch, "y", "Level"));
    patch.Record(Pin(patch, "y", "In"));
    const modhost::Recording r = OpenAndRender(patch, 40);
    for (int k = 0; k < 40; ++k) {
        EXPECT_EQ(r.channels[0].samples[k], static_cast<float>(k));
        EXPECT_EQ(r.channels[1].samples[k], static_cast<float>(k));
        EXPECT_EQ(r.channels[2].samples[k], static_cast<float>(k));
    }
}

// The real unit delay: a settled input is reported one sample late, and once settled the
// module leaves its buffer alone, which must go on holding the settled value.
TEST(PatchStatus, UnitDelayReportsASettledInputOneSampleLate) {
    if (!HaveRealModules({"unit_delay"})) GTEST_SKIP() << "unit_delay.so is not built";
    Patch patch(48000.0f, 64);
    const int delay = patch.AddModule("delay", modhost::ModuleLibrary::Load(RealModulePath("unit_delay")));
    AddProbe(patch, "probe", kStamp);
    patch.SetChoice(patch.FindPin(delay, "Active"), 1);
    patch.SetValueAt(patch.FindPin(delay, "Signal In"), 100, 0.5f);
    patch.Connect(patch.FindPin(delay, "Out"), Pin(patch, "probe", "In"));
    patch.Record(patch.FindPin(delay, "Out"));
    patch.Record(Pin(patch, "probe", "Out"));
    patch.Record(Pin(patch, "probe", "Level"));
    const modhost::Recording r = OpenAndRender(patch, 640);
    for (int k = 0; k < 640; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.channels[0].samples[k], k <= 100 ? 0.0f : 0.5f);
        if (k >= 102) {
            EXPECT_EQ(r.channels[1].samples[k], 101.0f);
            EXPECT_EQ(r.channels[2].samples[k], 0.5f);
        }
    }
}

TEST(PatchOrder, CycleIsRefusedNamingItsModules) {
    Patch patch(48000.0f, 16);
    for (const char* name : {"free", "a", "b", "c", "d"}) AddProbe(patch, name, kClock);
    patch.Connect(Pin(patch, "a", "Level"), Pin(patch, "b", "In"));
    patch.Connect(Pin(patch, "b", "Out"), Pin(patch, "c", "In"));
    patch.Connect(Pin(patch, "c", "Out"), Pin(patch, "d", "In"));
    patch.Connect(Pin(patch, "d", "Out"), Pin(patch, "a", "In"));
    try {
        patch.Open();
        FAIL() << "a cycle was accepted";
    } catch (const PatchError& error) {
        EXPECT_NE(std::string(error.what()).find("cycle"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("a -> b -> c -> d -> a"), std::string::npos) << error.what();
    }
}

TEST(PatchOrder, ModuleFeedingItselfIsACycle) {
    Patch patch(48000.0f, 16);
    AddProbe(patch, "loop", kClock);
    patch.Connect(Pin(patch, "loop", "Out"), Pin(patch, "loop", "In"));
    EXPECT_THROW(patch.Open(), PatchError);
}

TEST(PatchConnect, RefusesWrongEnds) {
    Patch patch(48000.0f, 16);
    AddProbe(patch, "a", kClock);
    AddProbe(patch, "b", kClock);
    AddProbe(patch, "c", kClock);
    EXPECT_THROW(patch.Connect(Pin(patch, "a", "In"), Pin(patch, "b", "In")), PatchError);
    EXPECT_THROW(patch.Connect(Pin(patch, "a", "Out"), Pin(patch, "b", "Level")), PatchError);
    EXPECT_THROW(patch.Connect(Pin(patch, "a", "Out"), Pin(patch, "b", "Mode")), PatchError);
    patch.Connect(Pin(patch, "a", "Out"), Pin(patch, "b", "In"));
    EXPECT_THROW(patch.Connect(Pin(patch, "c", "Out"), Pin(patch, "b", "In")), PatchError);
}

}  // namespace
