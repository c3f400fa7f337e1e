// The Pd object's driver without Pd: DSP off and on, a new sample rate, and the sum of a
// value and a signal under a host's flush-to-zero.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/library.h"
#include "host/patch/values.h"
#include "pd/class_pins.h"
#include "pd/driver.h"

namespace {

using modhost::pd::ClassPins;
using modhost::pd::Driver;

constexpr int32_t kBlock = 64;

struct Loaded {
    std::shared_ptr<modhost::ModuleLibrary> library;
    std::unique_ptr<ClassPins> pins;
};

Loaded Load(const std::string& module) {
    Loaded loaded{modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/" + module + ".so"), nullptr};
    modhost::Instance pins(loaded.library);
    loaded.pins = std::make_unique<ClassPins>(pins.AudioPins());
    return loaded;
}

// `blocks` blocks of the first output, every inlet reading `signal`.
std::vector<float> RunBlocks(Driver& driver, const ClassPins& pins, int blocks, const std::vector<float>& signal) {
    std::vector<const float*> inlets(pins.Inputs().size(), signal.data());
    std::vector<std::vector<float>> outs(pins.Outputs().size(), std::vector<float>(kBlock));
    std::vector<float*> outlets;
    for (auto& out : outs) outlets.push_back(out.data());
    std::vector<float> first;
    for (int b = 0; b < blocks; ++b) {
        driver.Run(inlets.data(), outlets.data());
        first.insert(first.end(), outs[0].begin(), outs[0].end());
    }
    return first;
}

std::vector<float> Concat(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(PdDriver, DspOffAndOnGoesOnWhereItStopped) {
    const Loaded osc = Load("mod_osc");
    const std::vector<float> silence(kBlock, 0.0f);
    const std::vector<bool> unconnected(osc.pins->Inputs().size(), false);
    Driver whole(osc.library, *osc.pins), halves(osc.library, *osc.pins);
    whole.Apply(osc.pins->Parse("Waveform", "Saw"));
    halves.Apply(osc.pins->Parse("Waveform", "Saw"));
    whole.Prepare(48000.0f, kBlock, unconnected);
    halves.Prepare(48000.0f, kBlock, unconnected);
    const std::vector<float> expected = RunBlocks(whole, *osc.pins, 20, silence);
    std::vector<float> got = RunBlocks(halves, *osc.pins, 10, silence);
    halves.Prepare(48000.0f, kBlock, unconnected);
    got = Concat(got, RunBlocks(halves, *osc.pins, 10, silence));
    EXPECT_TRUE(SameBits(got, expected));
}

TEST(PdDriver, AnotherSampleRateReopensTheModule) {
    const Loaded osc = Load("mod_osc");
    const std::vector<float> silence(kBlock, 0.0f);
    const std::vector<bool> unconnected(osc.pins->Inputs().size(), false);
    Driver moved(osc.library, *osc.pins), fresh(osc.library, *osc.pins);
    moved.Prepare(48000.0f, kBlock, unconnected);
    RunBlocks(moved, *osc.pins, 7, silence);
    moved.Prepare(44100.0f, kBlock, unconnected);
    fresh.Prepare(44100.0f, kBlock, unconnected);
    EXPECT_TRUE(SameBits(RunBlocks(moved, *osc.pins, 10, silence), RunBlocks(fresh, *osc.pins, 10, silence)));
}

// An inlet connected while DSP runs streams its signal from the next block; left
// unconnected again, it reads its value.
TEST(PdDriver, ConnectingAnInletSwitchesBetweenSignalAndValue) {
    const Loaded delay = Load("unit_delay");
    Driver driver(delay.library, *delay.pins);
    driver.Apply(delay.pins->Parse("Signal_In", "2V"));
    driver.Prepare(48000.0f, kBlock, {false});
    std::vector<float> signal(kBlock);
    for (int k = 0; k < kBlock; ++k) signal[k] = 0.01f * static_cast<float>(k + 1);
    const std::vector<float> held = RunBlocks(driver, *delay.pins, 1, signal);
    driver.Prepare(48000.0f, kBlock, {true});
    const std::vector<float> streamed = RunBlocks(driver, *delay.pins, 1, signal);
    driver.Prepare(48000.0f, kBlock, {false});
    const std::vector<float> again = RunBlocks(driver, *delay.pins, 1, signal);
    EXPECT_EQ(held[kBlock - 1], 0.2f);
    // One sample late: the last held value, then the signal plus the 2 V value (0.2).
    EXPECT_EQ(streamed[0], 0.2f);
    for (int k = 1; k < kBlock; ++k) EXPECT_EQ(streamed[k], 0.2f + signal[k - 1]) << k;
    EXPECT_EQ(again[0], 0.2f + signal[kBlock - 1]);
    EXPECT_EQ(again[kBlock - 1], 0.2f);
}

// The unit delay hands on what it reads: a value and a signal of subnormal samples summed
// as without flush-to-zero, while Pd's thread runs with it, and the thread's state back.
TEST(PdDriver, TheSumIgnoresTheHostsFlushToZero) {
    const Loaded delay = Load("unit_delay");
    Driver driver(delay.library, *delay.pins);
    driver.Apply(delay.pins->Parse("Signal_In", "1e-38V"));  // the sample 1e-39, subnormal
    driver.Prepare(48000.0f, kBlock, {true});
    const std::vector<float> signal(kBlock, 2e-39f);
    const unsigned int host_state = _mm_getcsr();
    _mm_setcsr(host_state | 0x8040);  // flush-to-zero and denormals-are-zero
    const std::vector<float> out = RunBlocks(driver, *delay.pins, 2, signal);
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(host_state);
    EXPECT_EQ(after, host_state | 0x8040);
    const float value = *modhost::SampleFromVolts(1e-38);
    const float sum = value + 2e-39f;
    ASSERT_NE(sum, 0.0f);
    for (int k = 1; k < 2 * kBlock; ++k) ASSERT_EQ(out[k], sum) << k;
}

}  // namespace
