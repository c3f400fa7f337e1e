// The cross mixer as a host loads it: description, pins, laws, switching off, status and sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/instance.h"
#include "tests/support/x_mix_time_to_osc_pitch_host.h"

namespace {

// Loads x_mix.so through ModuleHost and checks what the module tells the host and what it writes
// to its output. A test writes pin values, announces them with a status, runs blocks, and then
// compares samples, output status reports and the number of routine changes and sleep requests.
// Start does the first two steps for a fresh instance; after that, each changed mode or switch is
// set with SetEnum and followed by Notify. The host's record of calls adds up until ClearCalls, so
// tests clear it just before the step they measure. The constants below are pin numbers, in the
// order of the pin list in the first test.
constexpr int32_t kSignalA = 0;
constexpr int32_t kSignalB = 1;
constexpr int32_t kMix = 2;
constexpr int32_t kOut = 3;
constexpr int32_t kMixMode = 4;
constexpr int32_t kActive = 5;

// Mode values are positions in the Mix Mode list "Balanced,Analogue,Peak1,Peak2,Peak3,OFF", so OFF
// is 5 and the laws are 0 to 4.
constexpr int16_t kBalanced = 0;
constexpr int16_t kPeak1 = 2;
constexpr int16_t kOff = 5;

constexpr int32_t kBlock = 64;
using module_test::kGuard;

// Gives each test its own loaded module. module_ owns the host and host_ merely points into it, so
// the two must change together, which Reopen takes care of.
class XMixModule : public ::testing::Test {
protected:
    void SetUp() override { Reopen(); }
    // Replaces the instance in the middle of a test, so that loops over cases start without state
    // from the case before. The new host is built before the old one is destroyed, and host_ must
    // be taken again because the old pointer dies with the old host.
    void Reopen() {
        module_ = std::make_unique<module_test::ModuleHost>("x_mix.so", kOut, kBlock);
        host_ = &module_->Host();
    }

    // Static inputs and modes, delivered as the host does after opening.
    void Start(int16_t mode, float a, float b, float mix, int16_t active = 1) {
        // The values go in before SendInitialStatus, so they are already in place when the module
        // is told about its pins. StartBlock comes last and leaves the host ready for Process or
        // RunBlock.
        host_->SetEnum(kMixMode, mode);
        host_->SetEnum(kActive, active);
        host_->SetValue(kSignalA, a);
        host_->SetValue(kSignalB, b);
        host_->SetValue(kMix, mix);
        host_->SendInitialStatus();
        host_->StartBlock();
    }

    void Notify(int32_t pin, int32_t status = PS_CHANGED_ONCE) { host_->SendStatus(pin, status); }
    std::vector<float> RunBlock() { return module_->RunBlock(); }
    std::vector<float> Out() { return module_->Out(); }
    // Each pair is a status and a time in samples: the time is 0 for a report made before a block
    // has run and kBlock for one made after the first block.
    std::vector<std::pair<int32_t, intptr_t>> OutStatusReports() const { return module_->OutStatusReports(); }
    int RoutineChanges() const { return host_->Count(HC_PROCESS_ROUTINE_CHANGED); }
    int SleepRequests() const { return host_->Count(HC_SLEEP); }

    std::unique_ptr<module_test::ModuleHost> module_;
    modhost::Instance* host_ = nullptr;
};

TEST_F(XMixModule, DescribesItselfAndItsPins) {
    const modhost::ModuleDescription& d = module_->Description();
    EXPECT_EQ(d.name, "ZR_X_Mix");
    EXPECT_EQ(d.unique_id, "X_Mix_ZR2004");
    EXPECT_EQ(d.flags, 2230);

    const std::vector<std::string> lines = module_test::Lines(d.description);
    // The checks below read up to lines[12] and build a range that ends at begin() + 12, so fewer
    // than 13 lines must stop the test here.
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[0], "X-Mix : Signal Cross Mixing");
    EXPECT_EQ(lines[1].rfind("Ver:2.0", 0), 0u);
    const std::vector<std::string> features = {"",
                                               "Features:",
                                               "Mix Modes:-",
                                               "   Balanced",
                                               "   Analogue",
                                               "   Peak1: Linear Rolloff",
                                               "   Peak2: Fast Analogue Rolloff",
                                               "   Peak3: Slow Analogue Rolloff",
                                               "Active ON/OFF switch",
                                               ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 12), features);
    EXPECT_FALSE(lines[12].empty());
    EXPECT_NE(d.description.back(), '\n');

    module_test::ExpectPins(host_->Pins(),
                            {
                                {"Signal_A", DR_IN, DT_FSAMPLE, "0", std::nullopt},
                                {"Signal_B", DR_IN, DT_FSAMPLE, "0", std::nullopt},
                                {"Mix +/-5", DR_IN, DT_FSAMPLE, "0.00", "5,-5,5,-5"},
                                {"Out", DR_OUT, DT_FSAMPLE, std::nullopt, std::nullopt},
                                {"Mix Mode", DR_IN, DT_ENUM, "0", "Balanced,Analogue,Peak1,Peak2,Peak3,OFF"},
                                {"Active", DR_IN, DT_ENUM, "1", "OFF,ON"},
                            });
}

// One law's output for static inputs.
struct MixCase {
    int16_t mode;
    // Signals and control use 1.0 for 10 V, so the ends of the Mix range, -5 V and +5 V, are -0.5
    // and 0.5.
    float mix;
    float a;
    float b;
    float out;
};

TEST_F(XMixModule, EveryLawAtTheEndsCentreAndHalfway) {
    // The expected values follow from the gains. For Peak1 at a mix of 0.25, A's gain has dropped
    // to 0.5 while B's is still 1, so 0.1 and 0.1 give 0.05 + 0.1 = 0.15. Balanced gives A a gain
    // of 0.5 - mix and B 0.5 + mix, so its gains sum to 1 and equal inputs come out unchanged.
    const MixCase cases[] = {
        // -5 V and +5 V pass one signal exactly, whatever the law.
        {0, -0.5f, 0.3f, -0.7f, 0.3f}, {0, 0.5f, 0.3f, -0.7f, -0.7f},
        {1, -0.5f, 0.3f, -0.7f, 0.3f}, {1, 0.5f, 0.3f, -0.7f, -0.7f},
        {2, -0.5f, 0.3f, -0.7f, 0.3f}, {2, 0.5f, 0.3f, -0.7f, -0.7f},
        {3, -0.5f, 0.3f, -0.7f, 0.3f}, {3, 0.5f, 0.3f, -0.7f, -0.7f},
        {4, -0.5f, 0.3f, -0.7f, 0.3f}, {4, 0.5f, 0.3f, -0.7f, -0.7f},
        // +2.5 V with both signals at 1.
        {0, 0.25f, 0.1f, 0.1f, 0.1f},  {1, 0.25f, 0.1f, 0.1f, 0.1375f},
        {2, 0.25f, 0.1f, 0.1f, 0.15f}, {3, 0.25f, 0.1f, 0.1f, 0.125f},
        {4, 0.25f, 0.1f, 0.1f, 0.175f},
        // -0.0 and +0.0 give the same result; the Peak laws pass both at full level.
        {2, -0.0f, 0.25f, 0.5f, 0.75f}, {3, -0.0f, 0.25f, 0.5f, 0.75f},
        {4, -0.0f, 0.25f, 0.5f, 0.75f}, {4, 0.0f, 0.25f, 0.5f, 0.75f},
        {0, -0.0f, 0.25f, 0.5f, 0.375f}, {1, -0.0f, 0.25f, 0.5f, 0.5625f},
        // Beyond +5 V nothing is clamped: Balanced at +10 V is -0.5 A + 1.5 B.
        {0, 1.0f, 0.5f, 0.25f, 0.125f},
    };
    for (const MixCase& c : cases) {
        Reopen();
        Start(c.mode, c.a, c.b, c.mix);
        const std::vector<float> out = RunBlock();
        const std::string where = "mode " + std::to_string(c.mode) + " mix " + std::to_string(c.mix);
        for (float sample : out) ASSERT_NEAR(sample, c.out, 1e-7f) << where;
    }
}

// The module computes with subnormals kept, whatever the host's flush settings: a subnormal
// input counts as itself (no denormals-are-zero) and a subnormal result is written as it is
// (no flush-to-zero).
TEST_F(XMixModule, SubnormalSignalsMixToTheirExactValue) {
    // Flushing would show in both cases. 1e-39 is below the smallest normal float, 2^-126, so a
    // flushed input or result would make the first output 0. In the second, Peak1 at a mix of 0
    // has both gains at 1, so 2^-127 + 2^-126 is 1.5 * 2^-126, while a flushed A would leave just
    // 2^-126.
    const MixCase cases[] = {
        // 1e-38 V at 0.7 of B: 7.000004e-39 V
        {kBalanced, 0.2f, 0.0f, 1e-39f, 0x1.e7d44p-131f},
        // A subnormal A added to the smallest normal B
        {kPeak1, 0.0f, 0x1p-127f, 0x1p-126f, 0x1.8p-126f},
    };
    for (const MixCase& c : cases) {
        for (int32_t status : {PS_CHANGED_ONCE, PS_STREAMING}) {
            Reopen();
            Start(c.mode, c.a, c.b, c.mix);
            Notify(kSignalB, status);
            // Has to be an exact comparison: the 1e-7 tolerance used for the other laws would
            // accept 0 here.
            for (float sample : RunBlock()) ASSERT_EQ(sample, c.out) << "mode " << c.mode << " status " << status;
        }
    }
}

TEST_F(XMixModule, StreamingMixGivesNewGainsEverySample) {
    Start(kPeak1, 0.1f, -0.1f, 0.0f);
    float* mix = host_->Buffer(kMix);
    // Dividing by kBlock - 1 makes the ramp reach both ends: sample 0 is -0.5 and sample 63 is
    // exactly 0.5.
    for (int32_t i = 0; i < kBlock; ++i) mix[i] = -0.5f + static_cast<float>(i) / (kBlock - 1);
    // Drops the reports made during Start, so that the streaming report is the only one in the
    // list compared below.
    host_->ClearCalls();
    Notify(kMix, PS_STREAMING);
    EXPECT_EQ(OutStatusReports(), (std::vector<std::pair<int32_t, intptr_t>>{{PS_STREAMING, 0}}));
    for (int block = 0; block < 4; ++block) {
        const std::vector<float> out = RunBlock();
        for (int32_t i = 0; i < kBlock; ++i) {
            const double t = 2.0 * mix[i];
            // The sign bit picks the side. Below zero A keeps full level and B has the gain 1 + t;
            // from zero up B keeps full level and A has 1 - t. At sample 0, t is -1, so B vanishes
            // and 0.1 is left; at sample 63 A vanishes and -0.1 is left.
            const double expected = std::signbit(mix[i]) ? 0.1 - 0.1 * (1.0 + t) : 0.1 * (1.0 - t) - 0.1;
            ASSERT_NEAR(out[i], expected, 1e-7) << "sample " << i;
        }
    }
    EXPECT_EQ(SleepRequests(), 0);
}

TEST_F(XMixModule, StaticMixIsReadOnceFromTheFirstSampleOfEachCall) {
    Start(kBalanced, 1.0f / 8, -1.0f / 8, 0.0f);
    float* mix = host_->Buffer(kMix);
    // A mix of -0.5 passes A alone and 0.5 passes B alone, so the output shows which control
    // sample was used. Both signals are powers of two, which lets the result be compared exactly.
    std::fill_n(mix, kBlock / 2, -0.5f);
    std::fill_n(mix + kBlock / 2, kBlock / 2, 0.5f);
    mix[1] = 0.5f;  // a sample past the first of the call must not count
    // Two calls within one block, with no StartBlock between them: the second works on samples 32
    // to 63 and must read mix[32]. A module that kept the value from mix[0] would still give 0.125
    // there.
    host_->Process(kBlock / 2);
    host_->Process(kBlock / 2);
    const std::vector<float> out = Out();
    for (int32_t i = 0; i < kBlock; ++i) ASSERT_EQ(out[i], i < kBlock / 2 ? 0.125f : -0.125f) << i;
}

TEST_F(XMixModule, BadSamplesWriteNothingOutsideTheCall) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int16_t mode = 0; mode <= kOff; ++mode) {
        for (int32_t mix_status : {PS_CHANGED_ONCE, PS_STREAMING}) {
            Reopen();
            Start(mode, nan, inf, 0.0f);
            float* mix = host_->Buffer(kMix);
            for (int32_t i = 0; i < kBlock; ++i) mix[i] = i % 3 == 0 ? nan : i % 3 == 1 ? inf : -inf;
            Notify(kMix, mix_status);
            // The guard value goes in after the status calls and just before processing, so a
            // sample that still holds it was not written by the call.
            std::fill_n(host_->Buffer(kOut), kBlock, kGuard);
            // Skipping 10 samples and processing 20 makes the call cover samples 10 to 29. The
            // guards on both sides catch writes before its start and past its end.
            host_->Skip(10);
            host_->Process(20);
            const std::vector<float> out = Out();
            for (int32_t i = 0; i < kBlock; ++i) {
                if (i < 10 || i >= 30) {
                    ASSERT_EQ(out[i], kGuard) << "mode " << mode << " sample " << i;
                } else if (mode == kOff) {
                    // Only OFF has a fixed result for these inputs: its zeros must not depend on
                    // the NaN and infinite signals. For the laws, the samples inside the call are
                    // left unchecked.
                    ASSERT_EQ(out[i], 0.0f) << "sample " << i;
                }
            }
        }
    }
}

TEST_F(XMixModule, OffOutputsZerosReportsOnceAndSleepsAfterABlock) {
    Start(kBalanced, 0.5f, 0.5f, 0.0f);
    // Runs one block of mixed signal first, so the switch to OFF comes in mid-run and its report
    // carries the time kBlock instead of 0.
    RunBlock();
    host_->ClearCalls();
    host_->SetEnum(kMixMode, kOff);
    Notify(kMixMode);
    // OFF installs the off routine as the mode's entry and again as the switched-off one.
    EXPECT_EQ(RoutineChanges(), 1);
    EXPECT_EQ(OutStatusReports(), (std::vector<std::pair<int32_t, intptr_t>>{{PS_CHANGED_ONCE, kBlock}}));
    host_->StartBlock();
    // Splitting the block shows when the request comes: half a block of zeros is not enough, and
    // the request is made in the call that completes the block.
    host_->Process(kBlock / 2);
    EXPECT_EQ(SleepRequests(), 0);
    host_->Process(kBlock / 2);
    EXPECT_EQ(SleepRequests(), 1);
    EXPECT_EQ(Out(), std::vector<float>(kBlock, 0.0f));
}

TEST_F(XMixModule, ModeChangedWhileInactiveTakesOverWhenActiveGoesOn) {
    Start(kBalanced, 0.1f, 0.2f, 0.25f, /*active=*/0);
    EXPECT_EQ(RunBlock(), std::vector<float>(kBlock, 0.0f));

    host_->ClearCalls();
    host_->SetEnum(kMixMode, kPeak1);
    Notify(kMixMode);
    // The new law goes in and the off routine straight back.
    EXPECT_EQ(RoutineChanges(), 2);
    EXPECT_EQ(OutStatusReports(), (std::vector<std::pair<int32_t, intptr_t>>{{PS_CHANGED_ONCE, kBlock}}));
    EXPECT_EQ(RunBlock(), std::vector<float>(kBlock, 0.0f));

    host_->ClearCalls();
    host_->SetEnum(kActive, 1);
    Notify(kActive);
    EXPECT_EQ(RoutineChanges(), 1);
    // Peak1 at 0.25 gives 0.1 * 0.5 + 0.2 = 0.25. The old Balanced law would give 0.1 * 0.25 + 0.2
    // * 0.75 = 0.175, so this shows that the mode set while inactive was kept.
    for (float sample : RunBlock()) ASSERT_NEAR(sample, 0.05f + 0.2f, 1e-7f);
}

TEST_F(XMixModule, StaticInputsMixForOneBlockThenSleepOnEveryCall) {
    Start(kBalanced, 0.5f, 0.5f, 0.0f);
    EXPECT_EQ(OutStatusReports().back(), (std::pair<int32_t, intptr_t>{PS_CHANGED_ONCE, 0}));
    host_->ClearCalls();
    std::vector<int> requests;
    // Two half-block calls make up each block. The count is cumulative, so 0, 1, 2, 3 means no
    // request in the first half and then one in each later call.
    for (int call = 0; call < 4; ++call) {
        if (call % 2 == 0) host_->StartBlock();
        host_->Process(kBlock / 2);
        requests.push_back(SleepRequests());
    }
    EXPECT_EQ(requests, (std::vector<int>{0, 1, 2, 3}));
    for (float sample : Out()) ASSERT_EQ(sample, 0.5f);

    // Any notification restarts the countdown.
    host_->ClearCalls();
    // The value of Signal_A stays the same; the notification by itself must bring back a full
    // block of output before the next request.
    Notify(kSignalA);
    host_->StartBlock();
    host_->Process(kBlock / 2);
    EXPECT_EQ(SleepRequests(), 0);
    host_->Process(kBlock / 2);
    EXPECT_EQ(SleepRequests(), 1);
}

TEST_F(XMixModule, AnyStreamingInputStreamsTheOutputWithoutSleep) {
    for (int32_t pin : {kSignalA, kSignalB, kMix}) {
        Reopen();
        Start(kBalanced, 0.5f, 0.5f, 0.0f);
        host_->ClearCalls();
        Notify(pin, PS_STREAMING);
        EXPECT_EQ(OutStatusReports().back().first, PS_STREAMING) << "pin " << pin;
        for (int block = 0; block < 3; ++block) RunBlock();
        EXPECT_EQ(SleepRequests(), 0) << "pin " << pin;
        // Settling again brings the countdown back.
        Notify(pin, PS_CHANGED_ONCE);
        EXPECT_EQ(OutStatusReports().back().first, PS_CHANGED_ONCE) << "pin " << pin;
        RunBlock();
        // The count runs from the ClearCalls above and the streaming blocks added nothing, so this
        // one request comes from the block just run.
        EXPECT_EQ(SleepRequests(), 1) << "pin " << pin;
    }
}

TEST_F(XMixModule, MixModeOutsideTheListKeepsTheCurrentLaw) {
    Start(kPeak1, 0.1f, 0.2f, 0.25f);
    // Remembers the installed routine, so the loop can tell that it is still the same one and not
    // just that no change was reported.
    const ProcessEntry peak1 = host_->CurrentProcess();
    // The values are one past OFF, one below the first mode and the largest int16_t. They go to
    // the same instance in turn, without a Reopen, so the law must survive all three.
    for (int16_t bad : {int16_t{6}, int16_t{-1}, int16_t{32767}}) {
        host_->ClearCalls();
        host_->SetEnum(kMixMode, bad);
        Notify(kMixMode);
        EXPECT_EQ(RoutineChanges(), 0) << bad;
        EXPECT_EQ(host_->CurrentProcess(), peak1) << bad;
        for (float sample : RunBlock()) ASSERT_NEAR(sample, 0.05f + 0.2f, 1e-7f) << bad;
    }
}

}  // namespace
