// The unit delay through its built library: the delay itself, settling, silence and sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "host/instance.h"

namespace {

using modhost::Instance;

enum Pin { kSignalIn = 0, kOut = 1, kActive = 2 };

constexpr int32_t kBlock = 64;
constexpr float kUntouched = 99.0f;  // written into the output before a call that must not write

std::shared_ptr<modhost::ModuleLibrary> Library() {
    static std::shared_ptr<modhost::ModuleLibrary> library =
        modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/unit_delay.so");
    return library;
}

struct Transmitted {
    int32_t pin;
    int32_t status;
    intptr_t time_stamp;
    bool operator==(const Transmitted&) const = default;
};

std::vector<Transmitted> StatusesSentBy(const Instance& instance) {
    std::vector<Transmitted> sent;
    for (const modhost::HostCall& call : instance.Calls())
        if (call.opcode == HC_SET_PIN_STATUS) sent.push_back({call.index, call.value, call.ptr});
    return sent;
}

class UnitDelay : public testing::Test {
protected:
    // Opened as the host opens it: defaults written (Active OFF), then one status event
    // per input pin at clock 0.
    void SetUp() override {
        instance.SetBlockSize(kBlock);
        instance.Open();
        instance.SendInitialStatus();
        instance.ClearCalls();
    }

    void SwitchOn(int32_t input_status) {
        instance.SendStatus(kSignalIn, input_status);
        instance.SetEnum(kActive, 1);
        instance.SendStatus(kActive, PS_CHANGED_ONCE);
    }

    // One whole block, the output first filled with a value no call writes.
    void Block() {
        instance.StartBlock();
        std::fill(Out(), Out() + kBlock, kUntouched);
        instance.Process(kBlock);
    }

    bool Untouched() const {
        return std::all_of(Out(), Out() + kBlock, [](float v) { return v == kUntouched; });
    }

    void FillInput(float first, float step) {
        for (int32_t k = 0; k < kBlock; ++k) In()[k] = first + step * static_cast<float>(k);
    }

    std::vector<Transmitted> StatusesSent() const { return StatusesSentBy(instance); }

    float* In() const { return const_cast<Instance&>(instance).Buffer(kSignalIn); }
    float* Out() const { return const_cast<Instance&>(instance).Buffer(kOut); }

    Instance instance{Library()};
};

TEST(UnitDelayOpen, IsSilentUntilSwitchedOnAndReportsAConstantOutput) {
    Instance instance(Library());
    instance.SetBlockSize(kBlock);
    instance.Open();
    EXPECT_EQ(instance.Count(HC_PROCESS_ROUTINE_CHANGED), 1);  // the silent routine
    instance.ClearCalls();
    instance.SendInitialStatus();
    EXPECT_EQ(StatusesSentBy(instance), (std::vector<Transmitted>{{kOut, PS_CHANGED_ONCE, 0}}));
    std::fill(instance.Buffer(kSignalIn), instance.Buffer(kSignalIn) + kBlock, 0.5f);
    std::fill(instance.Buffer(kOut), instance.Buffer(kOut) + kBlock, kUntouched);
    instance.Process(kBlock);
    EXPECT_EQ(instance.Buffer(kOut)[kBlock - 1], 0.0f);
}

TEST_F(UnitDelay, SwitchedOnWhileStreamingDelaysAndReportsStreamingNow) {
    instance.Skip(10);
    SwitchOn(PS_STREAMING);
    EXPECT_EQ(instance.Count(HC_PROCESS_ROUTINE_CHANGED), 1);
    EXPECT_EQ(StatusesSent(), (std::vector<Transmitted>{{kOut, PS_STREAMING, 10}}));
}

TEST_F(UnitDelay, HeldSampleCarriesAcrossCallsOfFourThenThree) {
    SwitchOn(PS_STREAMING);
    instance.StartBlock();
    FillInput(1.0f, 1.0f);
    instance.Process(4);
    instance.Process(3);
    EXPECT_EQ(std::vector<float>(Out(), Out() + 7), (std::vector<float>{0, 1, 2, 3, 4, 5, 6}));
    instance.Process(1);  // writes the held sample only
    EXPECT_EQ(Out()[7], 7.0f);
}

// Whatever the lengths of the calls, output sample t is input sample t - 1.
TEST_F(UnitDelay, OutputIsTheInputOneSampleLaterForAnyCallLengths) {
    const std::vector<std::vector<int32_t>> patterns = {
        {1}, {4, 3}, {kBlock}, {kBlock - 1, 1}, {1, kBlock - 1}, {17, 30, 17}, {2, 5, 1, 56}};
    for (const std::vector<int32_t>& calls : patterns) {
        SCOPED_TRACE(calls.size());
        instance.Reset();
        SwitchOn(PS_STREAMING);
        std::vector<float> input;
        std::vector<float> output;
        for (int block = 0; block < 3; ++block) {
            instance.StartBlock();
            FillInput(static_cast<float>(1000 * block + 1), 1.0f);
            input.insert(input.end(), In(), In() + kBlock);
            int32_t done = 0;
            for (size_t n = 0; done < kBlock; ++n) {
                const int32_t count = std::min(calls[n % calls.size()], kBlock - done);
                instance.Process(count);
                done += count;
            }
            output.insert(output.end(), Out(), Out() + kBlock);
        }
        EXPECT_EQ(output[0], 0.0f);
        for (size_t t = 1; t < output.size(); ++t) ASSERT_EQ(output[t], input[t - 1]) << "sample " << t;
    }
}

// Subnormal samples, and the sign of a zero, come out as they went in, also the one held
// from call to call.
TEST_F(UnitDelay, SubnormalSamplesAreDelayedBitForBit) {
    const float samples[] = {0x1p-149f, -0x1.8p-130f, 0x1.fffffcp-127f, -0.0f, -0x1p-149f};
    SwitchOn(PS_STREAMING);
    instance.StartBlock();
    for (int32_t k = 0; k < kBlock; ++k) In()[k] = samples[k % std::size(samples)];
    instance.Process(kBlock / 2);
    instance.Process(kBlock / 2);
    for (int32_t k = 1; k < kBlock; ++k)
        ASSERT_EQ(std::bit_cast<uint32_t>(Out()[k]), std::bit_cast<uint32_t>(In()[k - 1])) << "sample " << k;
}

TEST_F(UnitDelay, OffWritesZerosAndAsksForSleepOnceTheCountdownRunsOut) {
    // The last pin change was at clock 0: the countdown is 66, then 2, then -62.
    const int expected_sleeps[] = {0, 1, 2, 3};
    for (int sleeps : expected_sleeps) {
        Block();
        EXPECT_TRUE(std::all_of(Out(), Out() + kBlock, [](float v) { return v == 0.0f; }));
        EXPECT_EQ(instance.Count(HC_SLEEP), sleeps);
    }
    // Any pin change restarts the countdown.
    instance.ClearCalls();
    instance.SendStatus(kOut, PS_CHANGED_ONCE);
    Block();
    EXPECT_EQ(instance.Count(HC_SLEEP), 0);
    Block();
    EXPECT_EQ(instance.Count(HC_SLEEP), 1);
}

// The countdown starts at block size + 2 = 66; the call that brings it to exactly 0 counts
// as run out: off, it asks for sleep; settling, the block it runs out in is the last one
// written, to its end.
TEST_F(UnitDelay, CountdownRunsOutAfterBlockSizePlusTwoSamples) {
    instance.StartBlock();
    instance.Process(kBlock);
    instance.StartBlock();
    instance.Process(1);
    EXPECT_EQ(instance.Count(HC_SLEEP), 0);
    instance.Process(1);
    EXPECT_EQ(instance.Count(HC_SLEEP), 1);

    SwitchOn(PS_CHANGED_ONCE);
    instance.StartBlock();
    instance.Process(kBlock);
    instance.StartBlock();
    std::fill(Out(), Out() + kBlock, kUntouched);
    for (int32_t k = 0; k < 3; ++k) instance.Process(1);
    instance.Process(kBlock - 3);
    EXPECT_EQ(std::count(Out(), Out() + kBlock, kUntouched), 0);
    instance.StartBlock();
    std::fill(Out(), Out() + kBlock, kUntouched);
    instance.Process(1);
    EXPECT_EQ(Out()[0], kUntouched);
    EXPECT_EQ(instance.Count(HC_SLEEP), 1);
}

// A host may keep calling a module that asked to sleep, at the same block as here, for
// more samples than an int32 counts: the countdown must not run past its range and stop
// the requests.
TEST(UnitDelayOff, KeepsAskingForSleepHoweverLongTheHostKeepsCalling) {
    constexpr int32_t kBigBlock = 1 << 20;
    constexpr int32_t kCalls = (1 << 11) + 4;  // a few blocks beyond 2^31 samples
    Instance instance(Library());
    instance.SetBlockSize(kBigBlock);
    instance.Open();
    instance.SendInitialStatus();
    instance.ClearCalls();
    ModuleHostRecord* record = instance.Record();
    int32_t calls_without_sleep = 0;
    for (int32_t call = 0; call < kCalls; ++call) {
        const int before = instance.Count(HC_SLEEP);
        record->process(record->object, 0, kBigBlock);
        if (call > 0 && instance.Count(HC_SLEEP) == before) ++calls_without_sleep;
        instance.ClearCalls();
    }
    EXPECT_EQ(calls_without_sleep, 0);
}

TEST_F(UnitDelay, SwitchedOffReportsTheConstantOutputNowAndGoesSilent) {
    SwitchOn(PS_STREAMING);
    FillInput(0.1f, 0.01f);
    Block();
    instance.ClearCalls();
    instance.SetEnum(kActive, 0);
    instance.SendStatus(kActive, PS_CHANGED_ONCE);
    EXPECT_EQ(StatusesSent(), (std::vector<Transmitted>{{kOut, PS_CHANGED_ONCE, kBlock}}));
    EXPECT_EQ(instance.Count(HC_PROCESS_ROUTINE_CHANGED), 1);
    Block();
    EXPECT_TRUE(std::all_of(Out(), Out() + kBlock, [](float v) { return v == 0.0f; }));
}

TEST_F(UnitDelay, SettledInputIsWrittenForTwoMoreBlocksThenLeftAlone) {
    SwitchOn(PS_STREAMING);
    FillInput(0.1f, 0.01f);
    Block();
    instance.ClearCalls();
    FillInput(0.25f, 0.0f);
    instance.SendStatus(kSignalIn, PS_CHANGED_ONCE);
    EXPECT_EQ(StatusesSent(), (std::vector<Transmitted>{{kOut, PS_CHANGED_ONCE, kBlock + 1}}));

    Block();
    EXPECT_FLOAT_EQ(Out()[0], 0.1f + 0.01f * (kBlock - 1));
    EXPECT_TRUE(std::all_of(Out() + 1, Out() + kBlock, [](float v) { return v == 0.25f; }));
    Block();
    EXPECT_TRUE(std::all_of(Out(), Out() + kBlock, [](float v) { return v == 0.25f; }));
    for (int block = 0; block < 3; ++block) {
        Block();
        EXPECT_TRUE(Untouched());
    }
    EXPECT_EQ(instance.Count(HC_SLEEP), 0);
}

TEST_F(UnitDelay, SwitchedOnWithAConstantInputSettlesTheSameWay) {
    instance.Skip(5);
    SwitchOn(PS_CHANGED_ONCE);
    EXPECT_EQ(StatusesSent(), (std::vector<Transmitted>{{kOut, PS_CHANGED_ONCE, 6}}));
    Block();
    EXPECT_FALSE(Untouched());
    Block();
    EXPECT_FALSE(Untouched());
    Block();
    EXPECT_TRUE(Untouched());
}

// A host may start blocks before they are full (a plug-in host's runs vary in length):
// the delay settles only once every sample of the buffer holds the steady value, so no
// call ever leaves a sample it covers as the host had it.
TEST_F(UnitDelay, BlocksOfVaryingLengthNeverLeaveASampleUnwritten) {
    SwitchOn(PS_CHANGED_ONCE);
    FillInput(0.25f, 0.0f);
    std::fill(Out(), Out() + kBlock, kUntouched);
    for (int32_t length : {38, 41, 20, 64, 50, 7, 64, 64, 63}) {
        SCOPED_TRACE("block of " + std::to_string(length));
        instance.StartBlock();
        instance.Process(length);
        const float* untouched = std::find(Out(), Out() + length, kUntouched);
        EXPECT_EQ(untouched, Out() + length) << "sample " << (untouched - Out()) << " never written";
        EXPECT_TRUE(std::all_of(Out() + 1, Out() + length, [](float v) { return v == 0.25f; }));
    }
}

class SettledUnitDelay : public UnitDelay {
protected:
    void SetUp() override {
        UnitDelay::SetUp();
        SwitchOn(PS_CHANGED_ONCE);
        FillInput(0.5f, 0.0f);
        Block();
        Block();
        Block();
        ASSERT_TRUE(Untouched());
        instance.ClearCalls();
    }
};

TEST_F(SettledUnitDelay, OutPinChangeKeepsItSettled) {
    instance.SendStatus(kOut, PS_CHANGED_ONCE);
    for (int block = 0; block < 4; ++block) {
        Block();
        EXPECT_TRUE(Untouched());
    }
    EXPECT_TRUE(StatusesSent().empty());
    EXPECT_EQ(instance.Count(HC_SLEEP), 0);
}

TEST_F(SettledUnitDelay, StreamingAgainWritesFromTheHeldSample) {
    FillInput(-0.5f, 0.001f);  // not read while settled
    Block();
    const int32_t now = instance.Clock();
    instance.SendStatus(kSignalIn, PS_STREAMING);
    EXPECT_EQ(StatusesSent(), (std::vector<Transmitted>{{kOut, PS_STREAMING, now}}));
    instance.StartBlock();
    instance.Process(kBlock);
    EXPECT_EQ(Out()[0], 0.5f);  // the last input sample seen before settling
    for (int32_t k = 1; k < kBlock; ++k) ASSERT_EQ(Out()[k], In()[k - 1]);
}

TEST_F(UnitDelay, ResetClearsTheHeldSample) {
    SwitchOn(PS_STREAMING);
    FillInput(0.3f, 0.0f);
    Block();
    instance.Reset();
    instance.StartBlock();
    instance.Process(2);
    EXPECT_EQ(Out()[0], 0.0f);
    EXPECT_EQ(Out()[1], 0.3f);
}

}  // namespace
