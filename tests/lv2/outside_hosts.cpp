// FFmpeg's lv2 filter and GStreamer's lv2 element render the bundles as any user's pipeline
// would, and `modhost render` renders the same patch: the outputs agree bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/instance.h"
#include "host/library.h"
#include "lv2/plugin_uri.h"
#include "lv2/port_layout.h"
#include "tests/lv2/sync_from_pulse.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using modhost::lv2::Port;
using modhost::lv2::PortKind;
using render_test::RunCommand;
using render_test::RunResult;
using render_test::TempDir;

constexpr int kRate = 8000;
constexpr int kLength = 3000;

// A plug-in's plain form, and the form GStreamer runs: the channel-for-channel one where the
// module has it (GStreamer lists no other), else the plain one.
struct Module {
    std::string uri;
    std::vector<Port> ports;
    std::string stream_uri;
    std::vector<Port> stream_ports;
};

Module Load(const std::string& name) {
    const auto library = modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/" + name + ".so");
    modhost::Instance pins(library);
    Module module{modhost::lv2::PluginUri(library->Description().unique_id), modhost::lv2::PortLayout(pins.AudioPins()), "", {}};
    const bool channel_form = modhost::lv2::HasChannelForChannelForm(module.ports);
    module.stream_uri = channel_form ? modhost::lv2::ChannelForChannelUri(module.uri) : module.uri;
    module.stream_ports = modhost::lv2::PortLayout(pins.AudioPins(), modhost::lv2::PluginForm::kChannelForChannel);
    return module;
}

struct Ramp {
    double from_volts, to_volts;
};

// A value and its timed changes.
struct Steps {
    double from_volts;
    std::vector<std::pair<int, double>> changes;  // at, volts
};

// One render: choices by index, controls set in volts over silent signal ports, and signals
// that ramp over the whole render with their controls at 0 V (every input's default but
// Pitch's), so the module reads exactly the ramp the patch gives.
struct HostCase {
    const char* name;
    const char* module;
    std::map<std::string, int> choices;   // pin name -> choice
    std::map<std::string, double> volts;  // pin name -> control value
    std::map<std::string, Ramp> ramps;    // pin name -> signal
    std::map<std::string, Steps> steps = {};  // pin name -> signal, timed changes in the patch
};

void PrintTo(const HostCase& param, std::ostream* out) { *out << param.name; }

std::string VoltText(double volts) { return std::to_string(volts) + "V"; }

size_t CountIn(const Module& module) {
    return static_cast<size_t>(std::count_if(module.ports.begin(), module.ports.end(),
                                             [](const Port& port) { return port.kind == PortKind::kAudioIn; }));
}

// How many frames a host hands the plug-in per run, reading a wav file of `channels` float
// channels: FFmpeg reads packets of 4096 bytes, GStreamer's wavparse buffers of 1/25 s and
// at least 4096 bytes, in whole frames. The oscillator's phase rounds by where its calls are
// cut, so each host's output is compared with a patch cut where the host cuts.
int FfmpegRun(int channels) { return 4096 / (4 * channels); }
int GstreamerRun(int channels) { return std::max(kRate * 4 * channels / 25, 4096) / (4 * channels); }

// The patch records every audio input, then the outputs; `run` is its block size.
nlohmann::json PatchFor(const HostCase& param, const Module& module, int run) {
    nlohmann::json values = nlohmann::json::object(), automation = nlohmann::json::array(), record = nlohmann::json::array();
    for (const Port& port : module.ports)
        if (port.kind == PortKind::kChoiceIn) values[port.pin.name] = port.default_choice;  // Active ON
    for (const auto& [pin, choice] : param.choices) values[pin] = choice;
    for (const Port& port : module.ports) {
        if (port.kind != PortKind::kAudioIn) continue;
        record.push_back("m." + port.pin.name);
        const auto set = param.volts.find(port.pin.name);
        values[port.pin.name] = VoltText(set != param.volts.end() ? set->second : module.ports[port.partner].default_volts);
        if (const auto step = param.steps.find(port.pin.name); step != param.steps.end()) {
            values[port.pin.name] = VoltText(step->second.from_volts);
            for (const auto& [at, volts] : step->second.changes)
                automation.push_back({{"pin", "m." + port.pin.name}, {"at", at}, {"value", VoltText(volts)}});
        }
        if (const auto ramp = param.ramps.find(port.pin.name); ramp != param.ramps.end()) {
            values[port.pin.name] = VoltText(ramp->second.from_volts);
            automation.push_back({{"pin", "m." + port.pin.name}, {"ramp", {0, kLength}}, {"from", VoltText(ramp->second.from_volts)},
                                  {"to", VoltText(ramp->second.to_volts)}});
        }
    }
    for (const Port& port : module.ports)
        if (port.kind == PortKind::kAudioOut) record.push_back("m." + port.pin.name);
    return {{"sample_rate", kRate}, {"block_size", run}, {"duration", kLength},
            {"modules", {{{"name", "m"}, {"module", param.module}, {"values", values}}}},
            {"automation", automation}, {"record", record}};
}

// modhost's render of the patch in blocks of `run` frames; no frames when it fails.
render_test::Wav RenderWithModhost(const TempDir& dir, const HostCase& param, const Module& module, int run) {
    const std::string name = "modhost_" + std::to_string(run);
    const std::string patch = dir.Write(name + ".json", PatchFor(param, module, run).dump()).string();
    const RunResult rendered = RunCommand(dir, {MODHOST_BINARY, "render", patch, "-o", (dir.Path() / (name + ".wav")).string()});
    EXPECT_EQ(rendered.exit_code, 0) << rendered.err;
    return render_test::ReadWav(dir.Path() / (name + ".wav"));
}

// The control values a host is given: the set volts, and the choices as numbers.
std::vector<std::pair<std::string, std::string>> Controls(const HostCase& param, const Module& module) {
    std::vector<std::pair<std::string, std::string>> controls;
    for (const Port& port : module.ports) {
        if (port.kind == PortKind::kValueIn && param.volts.count(port.pin.name) != 0)
            controls.emplace_back(port.symbol, std::to_string(param.volts.at(port.pin.name)));
        if (port.kind == PortKind::kValueIn && (param.ramps.count(port.pin.name) != 0 || param.steps.count(port.pin.name) != 0))
            controls.emplace_back(port.symbol, "0");
        if (port.kind == PortKind::kChoiceIn && param.choices.count(port.pin.name) != 0)
            controls.emplace_back(port.symbol, std::to_string(param.choices.at(port.pin.name)));
    }
    return controls;
}

std::string LilvPath() { return "LV2_PATH=" + render_test::ShellWord(LV2_BUNDLE_DIR); }

// FFmpeg's lv2 filter with these controls, after the filters of `before` (none when empty).
RunResult RunFfmpeg(const TempDir& dir, const std::string& uri, const std::vector<std::pair<std::string, std::string>>& controls,
                    const std::string& in, const std::string& out, const std::string& before = "") {
    // The URI's colons are escaped twice: once for the filter graph, once for the options.
    std::string filter = before + (before.empty() ? "" : ",") + "lv2=p=";
    for (const char c : uri) filter += c == ':' ? std::string("\\\\:") : std::string(1, c);
    std::string values;
    for (const auto& [symbol, value] : controls) values += (values.empty() ? "" : "|") + symbol + "=" + value;
    if (!values.empty()) filter += ":c=" + values;
    return RunCommand(dir, {FFMPEG, "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", in, "-af", filter,
                            "-c:a", "pcm_f32le", out},
                      LilvPath());
}

// GStreamer names the element after the URI and each property after the port symbol, with
// '-' for every other character; toggled ports are booleans.
std::string GstName(const std::string& text) {
    std::string name = text;
    for (char& c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '+') c = '-';
    return name;
}

RunResult RunGstreamer(const TempDir& dir, const HostCase& param, const Module& module, const std::string& in,
                       const std::string& out) {
    // A wav file names no speaker positions for three channels, and GStreamer's audio
    // elements refuse more than two channels without them: the channels are marked as
    // having none.
    std::vector<std::string> words{GST_LAUNCH, "-q", "filesrc", "location=" + in, "!", "wavparse", "!", "capssetter",
                                   "caps=audio/x-raw,channel-mask=(bitmask)0x0", "!", GstName(module.stream_uri)};
    for (const auto& [symbol, value] : Controls(param, module)) words.push_back(GstName(symbol) + "=" + value);
    // GStreamer gives a toggled port false whatever its default: Active is set as the
    // bundle's default, ON, unless the case sets it.
    for (const Port& port : module.ports)
        if (port.enables && param.choices.count(port.pin.name) == 0) words.push_back(GstName(port.symbol) + "=true");
    for (const char* word : {"!", "wavenc", "!", "filesink"}) words.push_back(word);
    words.push_back("location=" + out);
    return RunCommand(dir, words, LilvPath() + " GST_REGISTRY=" + render_test::ShellWord((dir.Path() / "registry.bin").string()));
}

class OutsideHosts : public ::testing::TestWithParam<HostCase> {};

TEST_P(OutsideHosts, RenderBitForBitWhatModhostRenders) {
    const HostCase& param = GetParam();
    const Module module = Load(param.module);
    TempDir dir;
    const int inputs = static_cast<int>(CountIn(module));
    const render_test::Wav hosted = RenderWithModhost(dir, param, module, FfmpegRun(inputs));
    ASSERT_EQ(hosted.info.frames, kLength);

    // The signal ports get the ramps modhost rendered, silence where a control sets the input.
    std::vector<std::vector<float>> signals;
    std::vector<int> output_channels;
    int channel = 0;
    for (const Port& port : module.ports) {
        if (port.kind != PortKind::kAudioIn) continue;
        std::vector<float> signal(kLength, 0.0f);
        if (param.ramps.count(port.pin.name) != 0 || param.steps.count(port.pin.name) != 0)
            for (int t = 0; t < kLength; ++t) signal[t] = hosted.frames[static_cast<size_t>(t) * hosted.info.channels + channel];
        signals.push_back(std::move(signal));
        ++channel;
    }
    for (; channel < hosted.info.channels; ++channel) output_channels.push_back(channel);
    const std::string in = (dir.Path() / "in.wav").string();
    ASSERT_TRUE(render_test::WriteWav(in, kRate, signals));

    // Two silent renders would agree whatever the hosts did.
    std::set<float> heard;
    for (const int out : output_channels)
        for (int t = 0; t < kLength; ++t) heard.insert(hosted.frames[static_cast<size_t>(t) * hosted.info.channels + out]);
    EXPECT_GT(heard.size(), 1u);

    // FFmpeg gives each audio output a channel; GStreamer each port of the output group,
    // where the spare outputs beside the audio output are silent channels.
    const size_t spares = modhost::lv2::CountOf(module.stream_ports, PortKind::kSpareOut);
    for (const char* host : {"ffmpeg", "gstreamer"}) {
        SCOPED_TRACE(host);
        const bool gstreamer = std::string(host) == "gstreamer";
        const render_test::Wav expected = gstreamer ? RenderWithModhost(dir, param, module, GstreamerRun(inputs)) : hosted;
        ASSERT_EQ(expected.info.frames, kLength);
        const std::string out = (dir.Path() / (std::string(host) + ".wav")).string();
        const RunResult run = gstreamer ? RunGstreamer(dir, param, module, in, out) : RunFfmpeg(dir, module.uri, Controls(param, module), in, out);
        ASSERT_EQ(run.exit_code, 0) << run.err << run.out;
        const render_test::Wav bridged = render_test::ReadWav(out);
        const size_t channels = output_channels.size() + (gstreamer ? spares : 0);
        ASSERT_EQ(bridged.info.frames, kLength);
        ASSERT_EQ(bridged.info.channels, static_cast<int>(channels));
        for (int t = 0; t < kLength; ++t)
            for (size_t o = 0; o < channels; ++o) {
                const float got = bridged.frames[t * channels + o];
                const float want =
                    o < output_channels.size() ? expected.frames[static_cast<size_t>(t) * expected.info.channels + output_channels[o]] : 0.0f;
                ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "frame " << t << ", channel " << o << ": " << got << ", modhost " << want;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, OutsideHosts,
    ::testing::Values(
        HostCase{"osc_saw_pitch_set", "mod_osc", {{"Waveform", 7}}, {{"Pitch", 3.0}}, {}},
        HostCase{"osc_sine_pitch_default", "mod_osc", {{"Waveform", 1}}, {}, {}},
        HostCase{"mix_control_set", "x_mix", {}, {{"Mix +/-5", 2.5}}, {{"Signal_A", {-3.0, 3.0}}, {"Signal_B", {4.0, -2.0}}}},
        HostCase{"mix_signal", "x_mix", {{"Mix Mode", 1}}, {},
                 {{"Signal_A", {-3.0, 3.0}}, {"Signal_B", {4.0, -2.0}}, {"Mix +/-5", {-5.0, 5.0}}}},
        HostCase{"time_seconds_to_oct", "time_to_osc_pitch", {}, {}, {{"Time", {0.01, 4.0}}}},
        HostCase{"delay_ramp_active_default", "unit_delay", {}, {}, {{"Signal In", {-1.0, 2.0}}}},
        HostCase{"delay_impulse_active_default", "unit_delay", {}, {}, {}, {{"Signal In", {0.0, {{10, 8.0}, {11, 0.0}}}}}}),
    [](const ::testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

// One oscillator's Pulse on another's Sync, in FFmpeg runs of 1024 and of 37 frames (cut so
// by asetnsamples): the plug-in fed the recorded Pulse renders what modhost renders of the
// wiring in blocks of the run.
class SyncFromPulse : public ::testing::TestWithParam<int> {};

TEST_P(SyncFromPulse, FfmpegRendersAsTheWiredPatch) {
    const int run = GetParam();
    const Module module = Load("mod_osc");
    TempDir dir;
    const std::string patch = dir.Write("patch.json", lv2_test::SyncFromPulsePatch(kRate, run, kLength).dump()).string();
    const RunResult rendered = RunCommand(dir, {MODHOST_BINARY, "render", patch, "-o", (dir.Path() / "host.wav").string()});
    ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
    const render_test::Wav hosted = render_test::ReadWav(dir.Path() / "host.wav");
    ASSERT_EQ(hosted.info.frames, kLength);
    std::vector<std::vector<float>> signals;
    for (const Port& port : module.ports) {
        if (port.kind != PortKind::kAudioIn) continue;
        std::vector<float> signal(kLength, 0.0f);
        if (port.pin.name == "Sync")
            for (int t = 0; t < kLength; ++t) signal[t] = hosted.frames[static_cast<size_t>(t) * 2];
        signals.push_back(std::move(signal));
    }
    const std::string in = (dir.Path() / "in.wav").string(), out = (dir.Path() / "ffmpeg.wav").string();
    ASSERT_TRUE(render_test::WriteWav(in, kRate, signals));
    const RunResult ran =
        RunFfmpeg(dir, module.uri, lv2_test::SyncedControls(), in, out, "asetnsamples=n=" + std::to_string(run) + ":p=0");
    ASSERT_EQ(ran.exit_code, 0) << ran.err;
    const render_test::Wav bridged = render_test::ReadWav(out);
    ASSERT_EQ(bridged.info.frames, kLength);
    ASSERT_EQ(bridged.info.channels, 1);
    for (int t = 0; t < kLength; ++t)
        ASSERT_EQ(std::memcmp(&bridged.frames[t], &hosted.frames[static_cast<size_t>(t) * 2 + 1], sizeof(float)), 0)
            << "frame " << t << ": ffmpeg " << bridged.frames[t] << ", modhost " << hosted.frames[static_cast<size_t>(t) * 2 + 1];
}

INSTANTIATE_TEST_SUITE_P(Runs, SyncFromPulse, ::testing::Values(1024, 37));

// Every bundle becomes an element: the oscillator's and the mixer's channel-for-channel forms
// group their several audio inputs and their output with its spares, so GStreamer sees one
// input pad and one output pad of as many channels; their plain forms, ungrouped, it leaves.
TEST(OutsideHosts, GstreamerListsAllFourPlugins) {
    TempDir dir;
    const RunResult listed = RunCommand(dir, {GST_INSPECT, "lv2"},
                                        LilvPath() + " GST_REGISTRY=" + render_test::ShellWord((dir.Path() / "registry.bin").string()));
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    for (const char* name : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"}) {
        const Module module = Load(name);
        EXPECT_NE(listed.out.find(GstName(module.stream_uri) + ": "), std::string::npos) << name << "\n" << listed.out;
        if (module.stream_uri != module.uri) {
            EXPECT_EQ(listed.out.find(GstName(module.uri) + ": "), std::string::npos) << name << "\n" << listed.out;
        }
    }
}

}  // namespace
