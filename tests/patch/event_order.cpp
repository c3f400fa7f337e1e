// When statuses reach a module: timed changes against reported statuses on one sample,
// reports of several modules at one clock, waking from sleep, and a clock past 2^31.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/patch/fixture.h"

namespace {

using namespace patch_test;
using modhost::Patch;

std::shared_ptr<modhost::ModuleLibrary> EventLog() {
    static const std::shared_ptr<modhost::ModuleLibrary> library = modhost::ModuleLibrary::Load(EVENT_LOG_PATH);
    return library;
}

// The event log's Out: its last four events as digits, 1 for In A and 2 for In B.
float Log(int digits) { return static_cast<float>(digits); }

// A probe in Stamp mode whose In steps at `step` reports its output at step + 1 (and at
// sample 1 for its open-time event).
int AddReporter(Patch& patch, const std::string& name, int64_t step) {
    const int node = AddProbe(patch, name, kStamp);
    patch.SetValueAt(Pin(patch, name, "In"), step, 0.25f);
    return node;
}

// On one sample of one module the patch's own timed change goes first, then the statuses
// its upstream modules reported: the host's values stand before the module reacts to what
// its sources did with them, whatever the block size.
TEST(PatchEventOrder, ATimedChangeComesBeforeAReportedStatusOnTheSameSample) {
    for (int32_t block : {1, 64, 100, 256}) {
        SCOPED_TRACE("block " + std::to_string(block));
        Patch patch(48000.0f, block);
        AddReporter(patch, "source", 99);
        patch.AddModule("log", EventLog());
        patch.Connect(Pin(patch, "source", "Out"), Pin(patch, "log", "In A"));
        patch.SetValueAt(Pin(patch, "log", "In B"), 100, 0.5f);
        patch.Record(Pin(patch, "log", "Out"));
        const modhost::Recording r = OpenAndRender(patch, 200);
        const auto& log = r.channels[0].samples;
        // Open: A, B; the source's open-time report at 1: A; at 100: B, then A.
        EXPECT_EQ(log[0], Log(12));
        EXPECT_EQ(log[99], Log(121));
        EXPECT_EQ(log[100], Log(2121));
        EXPECT_EQ(log[199], Log(2121));
    }
}

// Two modules reporting at one clock into one module: the statuses arrive in the order
// reported, which is the order the modules render in.
TEST(PatchEventOrder, ReportsAtOneClockArriveInTheOrderReported) {
    Patch patch(48000.0f, 64);
    const int b_source = AddReporter(patch, "b_source", 99);
    const int a_source = AddReporter(patch, "a_source", 99);
    patch.AddModule("log", EventLog());
    patch.Connect(Pin(patch, "a_source", "Out"), Pin(patch, "log", "In A"));
    patch.Connect(Pin(patch, "b_source", "Out"), Pin(patch, "log", "In B"));
    patch.Record(Pin(patch, "log", "Out"));
    const modhost::Recording r = OpenAndRender(patch, 200);
    const std::vector<int>& order = patch.Order();
    const bool a_first = std::find(order.begin(), order.end(), a_source) < std::find(order.begin(), order.end(), b_source);
    const int pair = a_first ? 12 : 21;
    const auto& log = r.channels[0].samples;
    // Open: A, B; both sources report at 1 and again at 100.
    EXPECT_EQ(log[50], Log(12 * 100 + pair));
    EXPECT_EQ(log[150], Log(pair * 100 + pair));
    EXPECT_FALSE(a_first) << "the sources were expected to render in the order they were added";
}

// A mixer asleep on a switched-off oscillator wakes when the oscillator, switched on at
// sample 2000, reports its output as streaming, and follows it from that sample on.
TEST(PatchEventOrder, AReportedStatusWakesASleepingModule) {
    if (!HaveRealModules({"mod_osc", "x_mix"})) GTEST_SKIP() << "the modules are not built";
    Patch patch(48000.0f, 64);
    const int osc = patch.AddModule("osc", modhost::ModuleLibrary::Load(RealModulePath("mod_osc")));
    const int mix = patch.AddModule("mix", modhost::ModuleLibrary::Load(RealModulePath("x_mix")));
    patch.SetChoiceAt(patch.FindPin(osc, "Active"), 2000, 1);
    patch.Connect(patch.FindPin(osc, "Mod.Out"), patch.FindPin(mix, "Signal_A"));
    patch.Record(patch.FindPin(osc, "Mod.Out"));
    patch.Record(patch.FindPin(mix, "Out"));
    patch.SetLogging(true);
    const modhost::Recording r = OpenAndRender(patch, 4000);
    const auto& wave = r.channels[0].samples;
    const auto& out = r.channels[1].samples;
    ASSERT_GT(patch.Module(mix).Count(HC_SLEEP), 0) << "the mixer was to sleep before sample 2000";
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(out[k], 0.0f) << "sample " << k;
    // Signal B is silent: the mixer's output is Signal A times one gain.
    const auto peak = std::max_element(wave.begin() + 2000, wave.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    ASSERT_GT(std::fabs(*peak), 0.1f);
    const double gain = out[peak - wave.begin()] / *peak;
    EXPECT_GT(gain, 0.1);
    for (int k = 2000; k < 4000; ++k)
        ASSERT_NEAR(out[k], gain * wave[k], 1e-6) << "sample " << k;
}

// A status reported for the next block, queued before the module it goes to asks for
// sleep in this one, still wakes that module at its time.
TEST(PatchEventOrder, AStatusQueuedBeforeASleepRequestWakesTheModuleLater) {
    Patch patch(48000.0f, 64);
    AddReporter(patch, "source", 127);  // reports at 128, during block 1
    const int log_node = patch.AddModule("log", EventLog());
    patch.Connect(Pin(patch, "source", "Out"), Pin(patch, "log", "In A"));
    patch.Record(Pin(patch, "log", "Out"));
    patch.SetLogging(true);
    const modhost::Recording r = OpenAndRender(patch, 300);
    const auto& log = r.channels[0].samples;
    // Open: A, B; the source's reports at 1 and 128. The log asks for sleep on its call
    // through block 1, after the report at 128 was queued.
    EXPECT_EQ(log[127], Log(121));
    EXPECT_EQ(log[128], Log(1211));
    EXPECT_EQ(log[299], Log(1211));
    std::vector<int32_t> sleeps;
    for (const modhost::HostCall& call : patch.Module(log_node).Calls())
        if (call.opcode == HC_SLEEP) sleeps.push_back(call.clock);
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.front(), 64);
}

// At 2^31 samples the modules' 32-bit clock wraps: a step into the unit delay at the last
// sample a timed change may name, and the status the delay reports a sample later, past
// the wrap, land at their times on the patch's clock.
TEST(PatchEventOrder, StatusesPastTwoToTheThirtyFirstSamplesLandAtTheirTimes) {
    if (!HaveRealModules({"unit_delay"})) GTEST_SKIP() << "unit_delay.so is not built";
    constexpr int32_t kBlock = 1 << 20;
    constexpr int64_t kStep = INT32_MAX;
    Patch patch(48000.0f, kBlock);
    // A sleeping step source costs nothing until its step: the log, woken by a timed change.
    patch.AddModule("step", EventLog());
    const int delay = patch.AddModule("delay", modhost::ModuleLibrary::Load(RealModulePath("unit_delay")));
    const int log_node = patch.AddModule("log", EventLog());
    patch.SetValueAt(Pin(patch, "step", "In A"), kStep, 0.5f);
    patch.SetChoice(patch.FindPin(delay, "Active"), 1);
    patch.Connect(Pin(patch, "step", "Out"), patch.FindPin(delay, "Signal In"));
    patch.Connect(patch.FindPin(delay, "Out"), Pin(patch, "log", "In A"));
    patch.SetLogging(true);
    patch.Open();
    while (patch.Clock() < kStep + 2 * kBlock) patch.RenderBlock(kBlock);
    std::vector<modhost::HostCall> reports;
    for (const modhost::HostCall& call : patch.Module(log_node).Calls())
        if (call.opcode == HC_SET_PIN_STATUS) reports.push_back(call);
    // The log reports each event at the clock it arrived: its open-time statuses at 0, the
    // delay's reports of its own two at 1, and the delay's report of the step a sample
    // after the step, where the 32-bit clock has wrapped.
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[3].clock, 1);
    const int32_t arrived = static_cast<int32_t>(static_cast<uint32_t>(kStep + 1));
    EXPECT_EQ(arrived, INT32_MIN);
    EXPECT_EQ(reports.back().clock, arrived);
    EXPECT_EQ(reports.back().ptr, arrived);
}

}  // namespace
