// A host's floating-point state changes no sample of any plug-in, and every run hands the
// host's state back as it was, its flags included.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/lv2/plugin_host.h"

namespace {

using modhost::lv2::PortKind;

// Renders a plug-in case under the default SSE control word, then under other rounding, flush and
// flag settings, and demands the same bits from each. Render makes a new plug-in per call, fills
// its inputs while the default state holds, and switches MXCSR just around Run, so the state under
// test reaches the plug-in and not the signal arithmetic. The register is read back right after
// each run, and the test checks both the samples and that hand-back.
constexpr double kRate = 48000.0;
constexpr uint32_t kRun = 100, kRuns = 20;

std::string Bundle(const std::string& module) { return std::string(LV2_BUNDLE_DIR) + "/" + module + ".lv2"; }

struct HostState {
    const char* name;
    // Loaded whole, so masks, rounding, flush bits and flags all count: 0x5F80 is the default
    // 0x1F80 plus 0x4000, the rounding field's value for up.
    uint32_t mxcsr;
};

// Exceptions masked in each; the last has every flag raised already.
const HostState kHostStates[] = {
    {"rounding up", 0x5F80},
    {"rounding down", 0x3F80},
    {"rounding toward zero", 0x7F80},
    {"flush-to-zero and denormals-are-zero", 0x9FC0},
    {"all of them with stale flags", 0xFFFF & ~0x0040u},
};
constexpr uint32_t kDefaultMxcsr = 0x1F80;

using Signal = std::function<float(uint32_t)>;

struct FpCase {
    const char* name;
    const char* module;
    std::map<std::string, float> controls;  // port symbol -> volts or choice
    std::map<std::string, Signal> signals;  // signal port symbol -> sample at t
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FpCase's namespace;
// without it a failure prints the parameter as raw bytes.
void PrintTo(const FpCase& param, std::ostream* out) { *out << param.name; }

// The plug-in's output over kRuns runs, each run under `mxcsr`; `handed_back` is false
// when a run returns with another state than the one it was given.
std::vector<float> Render(const FpCase& param, uint32_t mxcsr, bool& handed_back) {
    lv2_test::Plugin plugin(Bundle(param.module), kRate, 256);
    const uint32_t length = kRun * kRuns;
    std::vector<std::vector<float>> buffers(plugin.Ports().size(), std::vector<float>(length, 0.0f));
    uint32_t out_port = 0;
    for (const auto& port : plugin.Ports()) {
        if (port.kind == PortKind::kAudioIn || port.kind == PortKind::kAudioOut) plugin.Connect(port.symbol, buffers[port.index].data());
        if (port.kind == PortKind::kAudioOut) out_port = port.index;
        if (port.kind == PortKind::kSpareOut) plugin.Connect(port.symbol, buffers[port.index].data());
    }
    for (const auto& [symbol, value] : param.controls) plugin.Control(symbol) = value;
    for (const auto& [symbol, signal] : param.signals)
        for (uint32_t t = 0; t < length; ++t) buffers[plugin.Port(symbol)][t] = signal(t);
    plugin.Activate();
    handed_back = true;
    for (uint32_t run = 0; run < kRuns; ++run) {
        // Moves the audio ports on to this run's slice: run 3 starts at sample 300. Spare outputs
        // keep the connection made before Activate.
        for (const auto& port : plugin.Ports())
            if (port.kind == PortKind::kAudioIn || port.kind == PortKind::kAudioOut)
                plugin.Connect(port.symbol, buffers[port.index].data() + run * kRun);
        _mm_setcsr(mxcsr);
        plugin.Run(kRun);
        const uint32_t after = _mm_getcsr();
        // Back to the default before the test's own code goes on: the next Render computes its
        // input signals in the state left here.
        _mm_setcsr(kDefaultMxcsr);
        // Compares the whole register, so a flag raised by the plug-in's arithmetic counts as a
        // changed state. One such run makes the result false for the whole render.
        if (after != mxcsr) handed_back = false;
    }
    return buffers[out_port];
}

class HostFpState : public ::testing::TestWithParam<FpCase> {};

TEST_P(HostFpState, EveryStateGivesTheDefaultStatesBitsAndGetsItselfBack) {
    bool handed_back = false;
    const std::vector<float> expected = Render(GetParam(), kDefaultMxcsr, handed_back);
    for (const HostState& state : kHostStates) {
        SCOPED_TRACE(state.name);
        const std::vector<float> got = Render(GetParam(), state.mxcsr, handed_back);
        EXPECT_TRUE(handed_back);
        // Compared as bits, so +0 and -0 differ and a NaN equals the same NaN. The first differing
        // sample ends the test, later states included.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::memcmp(&got[i], &expected[i], sizeof(float)), 0)
                << "sample " << i << ": " << got[i] << ", in the default state " << expected[i];
    }
}

const Signal kRamp = [](uint32_t t) { return -0.2f + 0.0003f * static_cast<float>(t); };
const Signal kSine = [](uint32_t t) { return 0.3f * std::sin(0.01f * static_cast<float>(t)); };
// Half periods of 150 against runs of 100 put edges both inside a run (sample 150, halfway through
// run 1) and on a run's start (sample 300).
const Signal kSquare = [](uint32_t t) { return (t / 150) % 2 == 0 ? -0.1f : 0.4f; };

// Controls alone, controls summed with signals, and tiny ones whose samples are subnormal.
INSTANTIATE_TEST_SUITE_P(
    Plugins, HostFpState,
    ::testing::Values(
        FpCase{"mix_at_0_7_volts", "x_mix", {{"Signal_A_V", 0.7f}, {"Signal_B_V", -1.3f}, {"Mix_5_V", 0.3f}}, {}},
        FpCase{"mix_sums", "x_mix", {{"Signal_A_V", 0.7f}, {"Signal_B_V", 1.1f}, {"Mix_5_V", 0.3f}},
               {{"Signal_B", kSine}, {"Mix_5", kRamp}}},
        FpCase{"converter_at_1_18e_38_volts", "time_to_osc_pitch", {{"Time_V", 1.18e-38f}}, {}},
        FpCase{"converter_sums", "time_to_osc_pitch", {{"Time_V", 0.7f}}, {{"Time", [](uint32_t t) { return 0.001f * t; }}}},
        FpCase{"osc_saw_sums", "mod_osc", {{"Waveform", 7}, {"Pitch_V", 3.3f}, {"Phase_10_V", 0.7f}},
               {{"Pitch", [](uint32_t t) { return 1e-5f * static_cast<float>(t); }}, {"Sync", kSquare}}},
        FpCase{"osc_puresine", "mod_osc", {{"Waveform", 18}, {"Pitch_V", 4.1f}}, {}},
        FpCase{"delay_subnormal", "unit_delay", {{"Signal_In_V", 1e-38f}}, {{"Signal_In", kSine}}}),
    [](const ::testing::TestParamInfo<FpCase>& info) { return std::string(info.param.name); });

}  // namespace
