// Whatever a host feeds a signal port and however it cuts its runs, the plug-in renders what
// the host library renders for the same samples on a connected pin, cut where the host cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/lv2/connected_render.h"
#include "tests/lv2/plugin_host.h"

namespace {

using modhost::lv2::Port;
using modhost::lv2::PortKind;

constexpr double kRate = 48000.0;
constexpr int32_t kLength = 6000;
constexpr int32_t kLargestRun = 4096;
const int32_t kRunLengths[] = {1, 37, 64, 256, 1024, kLargestRun};

std::string Bundle(const std::string& module) { return std::string(LV2_BUNDLE_DIR) + "/" + module + ".lv2"; }

using Signal = std::function<float(int32_t)>;

// The shapes of a signal between a low and a high sample.
struct Pattern {
    const char* name;
    std::function<float(int32_t, float, float)> at;  // sample t of low, high
};

const Pattern kPatterns[] = {
    {"holds", [](int32_t, float, float high) { return high; }},
    {"steps once", [](int32_t t, float low, float high) { return t < 1500 ? low : high; }},
    {"steps twice", [](int32_t t, float low, float high) { return t < 1500 || t >= 2600 ? low : high; }},
    // A square wave: a Sync line with many edges; a ramp for every other input.
    {"streams",
     [](int32_t t, float low, float high) { return low + (high - low) * static_cast<float>(t) / kLength; }},
};

struct FeedCase {
    const char* name;
    const char* module;
    const char* pin;  // the signal input fed
    float low, high;
    std::map<std::string, float> controls;  // port symbol -> value (choices, volts)
    bool square = false;                    // "streams" is a square wave between low and high
};

void PrintTo(const FeedCase& param, std::ostream* out) { *out << param.name; }

std::vector<float> SamplesOf(const FeedCase& param, const Pattern& pattern) {
    std::vector<float> samples(kLength);
    for (int32_t t = 0; t < kLength; ++t)
        samples[t] = param.square && std::string(pattern.name) == "streams" ? ((t / 150) % 2 == 0 ? param.high : param.low)
                                                                             : pattern.at(t, param.low, param.high);
    return samples;
}

const Port& PortFor(const std::vector<Port>& ports, const std::string& pin, PortKind kind) {
    for (const Port& port : ports)
        if (port.pin.name == pin && port.kind == kind) return port;
    throw std::runtime_error("no port for " + pin);
}

// The plug-in in runs of `run`, offered blocks of the largest run: the fed signal port
// carries the samples with its control at 0 V, every other signal port is silent.
std::vector<float> Bridged(const FeedCase& param, const std::vector<float>& samples, int32_t run) {
    lv2_test::Plugin plugin(Bundle(param.module), kRate, kLargestRun);
    const std::vector<Port>& ports = plugin.Ports();
    const Port& fed = PortFor(ports, param.pin, PortKind::kAudioIn);
    std::vector<float> silence(kLength, 0.0f), out(kLength), spare(8);
    for (const Port& port : ports) {
        if (port.kind == PortKind::kAudioIn) plugin.Connect(port.symbol, silence.data());
        if (port.kind == PortKind::kSpareOut) plugin.Connect(port.symbol, &spare[0]);
    }
    for (const auto& [symbol, value] : param.controls) plugin.Control(symbol) = value;
    plugin.Control(ports[fed.partner].symbol) = 0.0f;
    const Port& output = *std::find_if(ports.begin(), ports.end(), [](const Port& p) { return p.kind == PortKind::kAudioOut; });
    plugin.Activate();
    for (int32_t first = 0; first < kLength; first += run) {
        plugin.Connect(fed.symbol, const_cast<float*>(samples.data()) + first);
        plugin.Connect(output.symbol, out.data() + first);
        plugin.Run(static_cast<uint32_t>(std::min(run, kLength - first)));
    }
    return out;
}

// The module through the host library as a patch drives it in blocks of `run`, the fed pin
// connected from the run where its signal first carries more than +0.
std::vector<float> Hosted(const FeedCase& param, const std::vector<float>& samples, int32_t run) {
    const std::map<std::string, lv2_test::FedInput> fed = {{param.pin, {samples, lv2_test::WiredFrom(samples, run)}}};
    return lv2_test::RenderConnected(Bundle(param.module) + "/" LV2_MODULE_FILE, static_cast<float>(kRate), run, kLength, fed,
                                     param.controls)[0];
}

int32_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int32_t>(i);
    return -1;
}

class SignalFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(SignalFeeds, EveryRunLengthAndShapeRendersAsAConnectedPin) {
    const FeedCase& param = GetParam();
    for (const Pattern& pattern : kPatterns) {
        const std::vector<float> samples = SamplesOf(param, pattern);
        for (const int32_t run : kRunLengths) {
            SCOPED_TRACE(std::string(pattern.name) + ", runs of " + std::to_string(run));
            const std::vector<float> bridged = Bridged(param, samples, run), hosted = Hosted(param, samples, run);
            const int32_t at = FirstDifference(bridged, hosted);
            EXPECT_EQ(at, -1) << "sample " << at << ": plug-in " << bridged[std::max(at, 0)] << ", host library "
                              << hosted[std::max(at, 0)];
            // Two still outputs would agree whatever the bridge did; the mixer's stands still
            // only where its Mix holds.
            if (std::string(param.module) == "mod_osc" || std::string(pattern.name) != "holds") {
                EXPECT_NE(std::adjacent_find(hosted.begin(), hosted.end(), std::not_equal_to<float>()), hosted.end());
            }
        }
    }
}

// Waveforms: 1 Sine, 3 Tri, 7 Saw, 15 Pulse; Sync below zero then above it.
INSTANTIATE_TEST_SUITE_P(
    Modules, SignalFeeds,
    ::testing::Values(
        FeedCase{"saw_sync", "mod_osc", "Sync", -0.3f, 0.5f, {{"Waveform", 7}, {"Pitch_V", 3.0f}}, true},
        FeedCase{"pulse_sync", "mod_osc", "Sync", -0.3f, 0.5f, {{"Waveform", 15}, {"Pitch_V", 3.0f}}, true},
        FeedCase{"tri_sync_low_accuracy", "mod_osc", "Sync", -0.3f, 0.5f, {{"Waveform", 3}, {"Sync_Accuracy", 0}, {"Pitch_V", 3.0f}},
                 true},
        FeedCase{"sine_sync_from_zero", "mod_osc", "Sync", 0.0f, 0.5f, {{"Waveform", 1}, {"Pitch_V", 3.5f}}, true},
        FeedCase{"saw_pitch", "mod_osc", "Pitch", 0.3f, 0.45f, {{"Waveform", 7}}},
        FeedCase{"sine_pitch_low_accuracy", "mod_osc", "Pitch", 0.3f, 0.45f, {{"Waveform", 1}, {"PitchMod_Accuracy", 0}}},
        FeedCase{"tri_pitch_khz", "mod_osc", "Pitch", 0.01f, 0.03f, {{"Waveform", 3}, {"Pitch_Volt_Mode", 1}}},
        FeedCase{"sine_phase", "mod_osc", "Phase:+/-10", -0.2f, 0.35f, {{"Waveform", 1}, {"Pitch_V", 3.0f}}},
        FeedCase{"pulse_phase", "mod_osc", "Phase:+/-10", -0.2f, 0.35f, {{"Waveform", 15}, {"Pitch_V", 3.0f}}},
        FeedCase{"mix_balanced", "x_mix", "Mix +/-5", -0.3f, 0.2f, {{"Signal_A_V", 3.0f}, {"Signal_B_V", -2.0f}}},
        FeedCase{"mix_analogue", "x_mix", "Mix +/-5", -0.3f, 0.2f, {{"Mix_Mode", 1}, {"Signal_A_V", 3.0f}, {"Signal_B_V", -2.0f}}}),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

}  // namespace
