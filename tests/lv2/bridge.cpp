// The LV2 bridge driven as a plug-in host drives it: statuses from port buffers, control
// changes on their sample, long runs split into blocks, sleep, activation, sample rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/patch/patch.h"
#include "host/render/render.h"
#include "lv2/block_size.h"
#include "tests/lv2/plugin_host.h"

namespace {

constexpr double kRate = 48000.0;
const std::string kProbeBundle = PROBE_BUNDLE;

std::string Bundle(const std::string& module) { return std::string(LV2_BUNDLE_DIR) + "/" + module + ".lv2"; }

// Probe modes (its "Mode" choices): Clock writes each sample's clock to Out, Stamp shows
// the clock, value and status of the last In event from the sample after it, Calls counts
// process calls and sleeps after block size + 2 samples, Idle writes nothing.
enum Mode { kClock = 0, kStamp = 1, kCalls = 2, kIdle = 3 };

// The probe with every port on a buffer of its own, long enough for any run of a test.
struct ProbeRig {
    explicit ProbeRig(std::optional<int32_t> max_block_length = std::nullopt, size_t length = 4096)
        : plugin(kProbeBundle, kRate, max_block_length), in(length), out(length), level(length), status(length) {
        plugin.Connect("In", in.data());
        plugin.Connect("Out", out.data());
        plugin.Connect("Mode", &mode);
        plugin.Connect("Level", level.data());
        plugin.Connect("Status", status.data());
        plugin.Activate();
    }
    lv2_test::Plugin plugin;
    std::vector<float> in, out, level, status;
    float mode = kClock;
};

TEST(Lv2Bridge, ClockRunsOnAcrossRunsAndTheBlocksTheyAreSplitInto) {
    ProbeRig rig(64);
    int64_t clock = 0;
    for (const uint32_t count : {1u, 63u, 64u, 65u, 1000u, 7u}) {
        for (uint32_t i = 0; i < count; ++i) rig.in[i] = static_cast<float>(clock + i) * 0.001f;
        rig.plugin.Run(count);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(rig.out[i], static_cast<float>(clock + i)) << "run of " << count << ", sample " << i;
            ASSERT_EQ(rig.level[i], rig.in[i]) << "the streaming input, run of " << count << ", sample " << i;
        }
        clock += count;
    }
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

using Signal = std::function<float(uint32_t)>;

Signal Held(float value) {
    return [value](uint32_t) { return value; };
}
const Signal kRamp = [](uint32_t i) { return 0.1f + 0.01f * static_cast<float>(i); };

// One run per row, 50 samples each, with In's signal and its control.
struct StatusRow {
    const char* what;
    Signal signal;
    int32_t expected;  // status the module is told at the run's first sample, -1 none
    float control_volts = 0.0f;
};

// The control alone over a silent signal is a set value, a change between runs a timed
// change; a signal that carries anything else makes the input a wired one, which streams
// from that run on, whatever its samples do after.
void ExpectStatuses(const std::vector<StatusRow>& rows) {
    ProbeRig rig;
    rig.mode = kStamp;
    constexpr uint32_t kCount = 50;
    float last_stamp = -1.0f, last_status = -1.0f;
    uint32_t clock = 0;
    for (const StatusRow& row : rows) {
        for (uint32_t i = 0; i < kCount; ++i) rig.in[i] = row.signal(i);
        rig.plugin.Control("In_V") = row.control_volts;
        rig.plugin.Run(kCount);
        if (row.expected >= 0) {
            last_stamp = static_cast<float>(clock);
            last_status = static_cast<float>(row.expected);
        }
        // The probe shows an event from the sample after it, with the input's sample then.
        EXPECT_EQ(rig.out[kCount - 1], last_stamp) << row.what;
        EXPECT_EQ(rig.status[kCount - 1], last_status) << row.what;
        if (row.expected >= 0) {
            const float read = row.control_volts != 0.0f ? row.control_volts / 10.0f + rig.in[0] : rig.in[0];
            EXPECT_EQ(Bits(rig.level[kCount - 1]), Bits(read)) << row.what;
        }
        clock += kCount;
    }
}

const Signal kSilence = Held(0.0f);

TEST(Lv2Bridge, TheControlAloneIsStaticAndReportedOnlyWhenItChanged) {
    ExpectStatuses({
        {"first run, the control at 2 V", kSilence, PS_CHANGED_ONCE, 2.0f},
        {"the control stays", kSilence, -1, 2.0f},
        {"the control moves", kSilence, PS_CHANGED_ONCE, -3.0f},
        {"the control at 0 V", kSilence, PS_CHANGED_ONCE, 0.0f},
        {"still 0 V", kSilence, -1, 0.0f},
    });
}

TEST(Lv2Bridge, ASignalMakesTheInputAWiredOneThatStreamsFromThen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Signal step_once = [](uint32_t i) { return i < 20 ? 0.25f : 0.5f; };
    const Signal step_late = [](uint32_t i) { return i < 49 ? 0.0f : 0.5f; };
    const struct {
        const char* what;
        Signal first;
    } firsts[] = {
        {"one value held", Held(0.25f)}, {"one step", step_once},   {"a ramp", kRamp},
        {"+0 then a step in the last sample", step_late}, {"-0 held", Held(-0.0f)}, {"NaN held", Held(nan)},
    };
    for (const auto& first : firsts) {
        SCOPED_TRACE(first.what);
        ExpectStatuses({
            {"silent first", kSilence, PS_CHANGED_ONCE},
            {first.what, first.first, PS_STREAMING},
            {"held again", Held(0.5f), -1},
            {"silent again", kSilence, -1},
            {"the control moves", kRamp, -1, 1.0f},
        });
    }
}

// What the module reads from a control and its signal, sample by sample.
struct SumRow {
    const char* what;
    float control_volts;
    Signal signal;
    std::function<float(uint32_t)> read;
};

TEST(Lv2Bridge, TheModuleReadsTheControlPlusTheSignalAndEitherAloneExactly) {
    const Signal with_negative_zero = [](uint32_t i) { return i == 3 ? -0.0f : 0.1f + 0.01f * static_cast<float>(i); };
    const SumRow rows[] = {
        {"the control alone", 2.5f, Held(0.0f), [](uint32_t) { return 0.25f; }},
        {"-0 V alone", -0.0f, Held(0.0f), [](uint32_t) { return -0.0f; }},
        {"a stream alone, -0 in it", 0.0f, with_negative_zero, with_negative_zero},
        {"a held signal alone", 0.0f, Held(-0.0f), [](uint32_t) { return -0.0f; }},
        {"1 V plus a stream", 1.0f, kRamp, [](uint32_t i) { return 0.1f + kRamp(i); }},
        {"1 V plus a held signal", 1.0f, Held(0.2f), [](uint32_t) { return 0.1f + 0.2f; }},
        {"1 V over a stream with silence in it", 1.0f, [](uint32_t i) { return i == 5 ? 0.0f : kRamp(i); },
         [](uint32_t i) { return i == 5 ? 0.1f : 0.1f + kRamp(i); }},
    };
    for (const SumRow& row : rows) {
        SCOPED_TRACE(row.what);
        ProbeRig rig(16);  // runs of 40 cross block boundaries
        for (uint32_t i = 0; i < 40; ++i) rig.in[i] = row.signal(i);
        rig.plugin.Control("In_V") = row.control_volts;
        rig.plugin.Run(40);
        for (uint32_t i = 0; i < 40; ++i) ASSERT_EQ(Bits(rig.level[i]), Bits(row.read(i))) << "sample " << i;
    }
}

struct BlockRow {
    std::optional<int32_t> offered;
    int32_t block;
};

TEST(Lv2Bridge, ARunLongerThanTheBlockIsSplitAndASleepingModuleHoldsItsOutput) {
    const BlockRow rows[] = {
        {64, 64},
        {std::nullopt, modhost::lv2::kDefaultBlockSize},
        {0, modhost::lv2::kDefaultBlockSize},
        {1 << 20, modhost::lv2::kLargestBlockSize},
    };
    for (const BlockRow& row : rows) {
        SCOPED_TRACE(row.offered ? "offered " + std::to_string(*row.offered) : "nothing offered");
        const uint32_t length = static_cast<uint32_t>(row.block) * 3;
        ProbeRig rig(row.offered, std::max<size_t>(length, 500));
        rig.mode = kCalls;
        rig.plugin.Run(length);
        // Call 1 covers the first block, call 2 the second; then the countdown of block + 2
        // samples has run out, the probe sleeps and the bridge holds what it wrote last.
        for (uint32_t i = 0; i < length; ++i)
            ASSERT_EQ(rig.out[i], i < static_cast<uint32_t>(row.block) ? 1.0f : 2.0f) << "sample " << i;

        std::fill(rig.out.begin(), rig.out.end(), std::numeric_limits<float>::quiet_NaN());
        rig.plugin.Run(500);
        for (uint32_t i = 0; i < 500; ++i) ASSERT_EQ(rig.out[i], 2.0f) << "asleep, sample " << i;

        rig.in[0] = 0.5f;  // a new input value wakes the probe
        rig.plugin.Run(1);
        EXPECT_EQ(rig.out[0], 3.0f);
    }
}

struct ControlRow {
    float value;
    Mode mode;
};

TEST(Lv2Bridge, AControlValueOutsideTheChoicesIsClampedToThemAndNaNKeepsTheDefault) {
    const ControlRow rows[] = {
        {-3.0f, kClock}, {1.6f, kCalls}, {2.4f, kCalls}, {1e30f, kIdle},
        {std::numeric_limits<float>::quiet_NaN(), kClock},
    };
    for (const ControlRow& row : rows) {
        SCOPED_TRACE("control value " + std::to_string(row.value));
        ProbeRig rig(64);
        rig.mode = row.value;
        rig.plugin.Run(10);
        for (uint32_t i = 0; i < 10; ++i) {
            const float expected = row.mode == kClock ? static_cast<float>(i) : row.mode == kCalls ? 1.0f : 0.0f;
            ASSERT_EQ(rig.out[i], expected) << "sample " << i;
        }
    }
}

TEST(Lv2Bridge, NaNOnAChoiceKeepsTheChoiceItFollows) {
    ProbeRig rig(64);
    rig.mode = kCalls;
    rig.plugin.Run(10);
    rig.mode = std::numeric_limits<float>::quiet_NaN();
    rig.plugin.Run(10);
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(rig.out[i], 2.0f) << "still counting calls, sample " << i;
}

// The steps probe writes 0, 1, 2, 3 and sleeps: asleep, the output holds the last of them.
TEST(Lv2Bridge, ASleepingModuleHoldsTheLastSampleItWrote) {
    lv2_test::Plugin plugin(STEPS_BUNDLE, kRate, 64);
    std::vector<float> in(100, 0.0f), out(100);
    plugin.Connect("In", in.data());
    plugin.Connect("Out", out.data());
    plugin.Activate();
    plugin.Run(4);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{0, 1, 2, 3}));
    plugin.Run(100);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(out[i], 3.0f) << "sample " << i;
}

TEST(Lv2Bridge, ActivatingAgainStartsTheModuleOverAtClockZero) {
    ProbeRig rig(64);
    rig.plugin.Run(100);
    rig.plugin.Deactivate();
    rig.plugin.Activate();
    rig.plugin.Run(10);
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(rig.out[i], static_cast<float>(i));
}

// A module without inputs gets no event: after it slept, only activating it again can
// make the bridge call it, and it must, so the output holds its 5 V from the first sample.
TEST(Lv2Bridge, ActivatingAgainWakesAModuleWithoutInputsThatSlept) {
    lv2_test::Plugin plugin(SLEEPING_SOURCE_BUNDLE, kRate, 64);
    std::vector<float> out(256);
    plugin.Connect("Out", out.data());
    for (int activation = 0; activation < 2; ++activation) {
        SCOPED_TRACE(testing::Message() << "activation " << activation);
        plugin.Activate();
        std::fill(out.begin(), out.end(), 0.123f);
        plugin.Run(256);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.5f), 256);
        plugin.Deactivate();
    }
}

TEST(Lv2Bridge, InstantiationRefusesSampleRatesTheHostLibraryWouldNotDrive) {
    const std::pair<double, bool> rates[] = {
        {48000.0, true}, {1.0, true}, {1.0e7, true},
        {0.0, false}, {-44100.0, false}, {1.0000001e7, false},
        {std::numeric_limits<double>::quiet_NaN(), false}, {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& [rate, accepted] : rates) {
        lv2_test::Plugin plugin(kProbeBundle, rate);
        EXPECT_EQ(plugin.Instantiated(), accepted) << "rate " << rate;
    }
}

// The oscillator through the bridge, runs of 100, 37 and 300 samples with the Waveform
// changed between them, against the host library rendering the same changes at the same
// samples: both tell the module the same statuses at the same clocks.
TEST(Lv2Bridge, AControlChangeLandsOnTheSampleWhereTheRunStarts) {
    struct Step {
        uint32_t count;
        int16_t waveform;
    };
    const Step steps[] = {{100, 7 /* Saw */}, {37, 3 /* Tri */}, {300, 15 /* Pulse */}};
    constexpr float kPitch = 0.5f;  // 5 V, 440 Hz

    // Pitch from its control at its default, 5 V, over a silent signal port.
    lv2_test::Plugin plugin(Bundle("mod_osc"), kRate, 64);
    std::vector<float> zero(300, 0.0f), out(300);
    float waveform = 0, active = 1, defaults[4] = {1, 1, 0, 0};  // the two accuracies High, Oct, HOLD OFF
    plugin.Connect("Pitch", zero.data());
    plugin.Connect("Phase_10", zero.data());
    plugin.Connect("Sync", zero.data());
    plugin.Connect("Pulse2_Slew_Rounding", zero.data());
    plugin.Connect("Mod_Out", out.data());
    plugin.Connect("Waveform", &waveform);
    plugin.Connect("Active", &active);
    plugin.Connect("PitchMod_Accuracy", &defaults[0]);
    plugin.Connect("Sync_Accuracy", &defaults[1]);
    plugin.Connect("Pitch_Volt_Mode", &defaults[2]);
    plugin.Connect("HOLD_On_Off", &defaults[3]);
    plugin.Activate();
    std::vector<float> bridged;
    for (const Step& step : steps) {
        waveform = step.waveform;
        plugin.Run(step.count);
        bridged.insert(bridged.end(), out.begin(), out.begin() + step.count);
    }

    modhost::Patch patch(static_cast<float>(kRate), 64);
    const int osc = patch.AddModule("osc", modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/mod_osc.so"));
    patch.SetValue(patch.FindPin(osc, "Pitch"), kPitch);
    patch.SetChoice(patch.FindPin(osc, "Active"), 1);
    int64_t at = 0;
    for (const Step& step : steps) {
        if (at == 0)
            patch.SetChoice(patch.FindPin(osc, "Waveform"), step.waveform);
        else
            patch.SetChoiceAt(patch.FindPin(osc, "Waveform"), at, step.waveform);
        at += step.count;
    }
    patch.Record(patch.FindPin(osc, "Mod.Out"));
    patch.Open();
    const modhost::Recording hosted = modhost::Render(patch, at);

    ASSERT_EQ(bridged.size(), hosted.channels[0].samples.size());
    for (size_t i = 0; i < bridged.size(); ++i)
        ASSERT_EQ(bridged[i], hosted.channels[0].samples[i]) << "sample " << i;
}

// The oscillator through the bridge: one run holding Pitch, one run of 1024 samples over
// which it ramps, one holding it again, as the host library renders the same ramp (a
// stream between a change at clock 0 and one at the ramp's end). The runs fall on the
// host's block boundaries: at Low accuracy the module takes Pitch once per process call,
// so the two agree only where their calls split alike.
TEST(Lv2Bridge, AStreamingInputRendersAsTheHostLibraryRendersTheSameRamp) {
    constexpr int64_t kStart = 128, kEnd = kStart + 1024, kLength = kEnd + 384;
    for (const int16_t accuracy : {int16_t{1} /* High */, int16_t{0} /* Low */}) {
        SCOPED_TRACE(accuracy == 1 ? "PitchMod Accuracy High" : "PitchMod Accuracy Low");
        modhost::Patch patch(static_cast<float>(kRate), 64);
        const int osc = patch.AddModule("osc", modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/mod_osc.so"));
        patch.SetChoice(patch.FindPin(osc, "Active"), 1);
        patch.SetChoice(patch.FindPin(osc, "Waveform"), 1);  // Sine
        patch.SetChoice(patch.FindPin(osc, "PitchMod Accuracy"), accuracy);
        patch.SetValue(patch.FindPin(osc, "Pitch"), 0.4f);
        patch.Ramp(patch.FindPin(osc, "Pitch"), kStart, kEnd, std::nullopt, 0.6f);
        patch.Record(patch.FindPin(osc, "Pitch"));
        patch.Record(patch.FindPin(osc, "Mod.Out"));
        patch.Open();
        const modhost::Recording hosted = modhost::Render(patch, kLength);
        const std::vector<float>& pitch = hosted.channels[0].samples;

        lv2_test::Plugin plugin(Bundle("mod_osc"), kRate, 64);
        plugin.Control("Pitch_V") = 0.0f;  // the signal alone
        std::vector<float> in(pitch), zero(kLength, 0.0f), out(kLength);
        float waveform = 1, active = 1, pitch_accuracy = accuracy, others[3] = {1, 0, 0};  // Sync High, Oct, HOLD OFF
        plugin.Connect("Phase_10", zero.data());
        plugin.Connect("Sync", zero.data());
        plugin.Connect("Pulse2_Slew_Rounding", zero.data());
        plugin.Connect("Waveform", &waveform);
        plugin.Connect("Active", &active);
        plugin.Connect("PitchMod_Accuracy", &pitch_accuracy);
        plugin.Connect("Sync_Accuracy", &others[0]);
        plugin.Connect("Pitch_Volt_Mode", &others[1]);
        plugin.Connect("HOLD_On_Off", &others[2]);
        plugin.Activate();
        for (const auto& [first, end] : {std::pair{int64_t{0}, kStart}, std::pair{kStart, kEnd}, std::pair{kEnd, kLength}}) {
            plugin.Connect("Pitch", in.data() + first);
            plugin.Connect("Mod_Out", out.data() + first);
            plugin.Run(static_cast<uint32_t>(end - first));
        }
        for (int64_t i = 0; i < kLength; ++i) ASSERT_EQ(out[i], hosted.channels[1].samples[i]) << "sample " << i;
    }
}

TEST(Lv2Bridge, AStreamingInputCrossesBlockBoundariesThroughTheUnitDelay) {
    lv2_test::Plugin plugin(Bundle("unit_delay"), kRate, 64);
    std::vector<float> in(1000), out(1000);
    float active = 1;
    plugin.Connect("Signal_In", in.data());
    plugin.Connect("Out", out.data());
    plugin.Connect("Active", &active);
    plugin.Activate();
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01f * static_cast<float>(i));
    plugin.Run(1000);
    EXPECT_EQ(out[0], 0.0f);
    for (size_t i = 1; i < out.size(); ++i) ASSERT_EQ(out[i], in[i - 1]) << "sample " << i;
}

}  // namespace

namespace {

// An oscillator plug-in on its own buffers, its Waveform set, every other control at its
// default; Run renders the next `count` samples into `out`.
struct OscRig {
    OscRig(double rate, float waveform_choice) : plugin(Bundle("mod_osc"), rate, 256), zero(256), out(256) {
        waveform = waveform_choice;
        for (const char* symbol : {"Pitch", "Phase_10", "Sync", "Pulse2_Slew_Rounding"}) plugin.Connect(symbol, zero.data());
        plugin.Connect("Mod_Out", out.data());
        plugin.Connect("Waveform", &waveform);
        plugin.Activate();
    }
    void Run(std::vector<float>& rendered) {
        plugin.Run(256);
        rendered.insert(rendered.end(), out.begin(), out.end());
    }
    lv2_test::Plugin plugin;
    std::vector<float> zero, out;
    float waveform = 0;
};

constexpr int kRuns = 16;

std::vector<float> RenderAlone(double rate, float waveform) {
    OscRig rig(rate, waveform);
    std::vector<float> rendered;
    for (int run = 0; run < kRuns; ++run) rig.Run(rendered);
    return rendered;
}

// What the oscillator keeps process-wide (rate values, tables, the random sequences) is
// each instance's own: two instances side by side render what each renders alone.
TEST(Lv2Bridge, InstancesAtOtherRatesOrDrawingRandomValuesLeaveEachOtherAlone) {
    struct Pair {
        const char* what;
        double rate_a, rate_b;
        float waveform;
    };
    for (const Pair& pair : {Pair{"Saw at 44.1 and 96 kHz", 44100.0, 96000.0, 7}, Pair{"two Rnd at 48 kHz", 48000.0, 48000.0, 16}}) {
        SCOPED_TRACE(pair.what);
        const std::vector<float> alone_a = RenderAlone(pair.rate_a, pair.waveform);
        const std::vector<float> alone_b = RenderAlone(pair.rate_b, pair.waveform);
        OscRig a(pair.rate_a, pair.waveform), b(pair.rate_b, pair.waveform);
        std::vector<float> together_a, together_b;
        for (int run = 0; run < kRuns; ++run) {
            a.Run(together_a);
            b.Run(together_b);
        }
        EXPECT_EQ(together_a, alone_a);
        EXPECT_EQ(together_b, alone_b);

        // And on two threads at once.
        OscRig c(pair.rate_a, pair.waveform), d(pair.rate_b, pair.waveform);
        std::vector<float> threaded_c, threaded_d;
        std::thread other([&] {
            for (int run = 0; run < kRuns; ++run) d.Run(threaded_d);
        });
        for (int run = 0; run < kRuns; ++run) c.Run(threaded_c);
        other.join();
        EXPECT_EQ(threaded_c, alone_a);
        EXPECT_EQ(threaded_d, alone_b);
    }
}

}  // namespace
