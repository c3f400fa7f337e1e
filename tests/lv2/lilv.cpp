// lilv's command-line hosts against the generated bundles: lv2ls and lv2info read them as
// any host does, lv2apply renders each module, and `modhost render` renders the same patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/instance.h"
#include "host/library.h"
#include "host/render/render.h"
#include "lv2/block_size.h"
#include "lv2/factory_presets.h"
#include "lv2/plugin_uri.h"
#include "lv2/port_layout.h"
#include "tests/lv2/connected_render.h"
#include "tests/lv2/sync_from_pulse.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using modhost::lv2::Port;
using modhost::lv2::PortKind;
using render_test::RunCommand;
using render_test::RunResult;
using render_test::TempDir;

// Runs lilv's command-line programs as child processes and compares what they print or render with
// what the host library gives for the same module. Load supplies a module's URI and port layout,
// from which the tests build both their command lines and their expectations. The lv2info test
// parses the printed text back into ports and checks them by index. The lv2apply tests write
// signals to a WAV file, pass settings as -c options and compare the output with a host-side
// render. File, options and reference must describe the same settings, since samples are compared
// by bits.
struct Module {
    std::shared_ptr<modhost::ModuleLibrary> library;
    std::string uri;
    std::vector<Port> ports;
};

// The instance lives just long enough to read the pins. PortLayout is called without a form here,
// so a test of the channel-for-channel form has to replace both the ports and the URI afterwards.
Module Load(const std::string& name) {
    Module module;
    module.library = modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/" + name + ".so");
    module.uri = modhost::lv2::PluginUri(module.library->Description().unique_id);
    modhost::Instance pins(module.library);
    module.ports = modhost::lv2::PortLayout(pins.AudioPins());
    return module;
}

// lilv finds the bundles only through an absolute LV2_PATH.
RunResult RunLilv(const TempDir& dir, const std::vector<std::string>& words) {
    // The path holds the generated bundles alone: plug-ins installed on the system would otherwise
    // show up in lv2ls and break the exact comparison of URIs.
    return RunCommand(dir, words, "LV2_PATH=" + render_test::ShellWord(LV2_BUNDLE_DIR) + " " + LILV_ENV);
}

// A set, so the order of the listing does not matter and a repeated line counts once. A newline at
// the end adds no empty entry, but a blank line in the middle would.
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.insert(line);
    return lines;
}

// The four plug-ins, and the channel-for-channel forms of the two with more signal inputs
// than outputs.
const std::set<std::string> kPluginUris = {
    "urn:modsynth-modules:lv2:Mod_Osc_ZR2003a",
    "urn:modsynth-modules:lv2:Mod_Osc_ZR2003a:channel-for-channel",
    "urn:modsynth-modules:lv2:Time_OscPitch_MATH_ZR2003",
    "urn:modsynth-modules:lv2:Unit_Delay_Z-1_ZR2003",
    "urn:modsynth-modules:lv2:X_Mix_ZR2004",
    "urn:modsynth-modules:lv2:X_Mix_ZR2004:channel-for-channel",
};

TEST(Lv2Lilv, Lv2lsListsTheFourPluginsAndTwoChannelForChannelForms) {
    TempDir dir;
    const RunResult result = RunLilv(dir, {LV2LS});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Equality of whole sets: an extra plug-in or a stray line of output fails this as surely as a
    // missing one.
    EXPECT_EQ(Lines(result.out), kPluginUris);
}

// The bundles' own component, whose install manifest is a file of its own in the build:
// other tests install the whole build at the same time.
TEST(Lv2Lilv, InstalledBundlesAreFoundUnderLibLv2OfThePrefix) {
    TempDir dir;
    const RunResult installed =
        RunCommand(dir, {CMAKE_COMMAND, "--install", BUILD_DIR, "--component", "lv2", "--prefix", dir.Path().string()});
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
    // Points at the temporary prefix alone, so the bundles in the build tree cannot stand in for
    // ones the install step left out.
    const RunResult listed = RunCommand(dir, {LV2LS}, "LV2_PATH=" + render_test::ShellWord((dir.Path() / "lib/lv2").string()));
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(Lines(listed.out), kPluginUris);
}

// One port as lv2info prints it.
struct ShownPort {
    // A set because lv2info prints several type URIs for a port, the direction and the control or
    // audio kind among them.
    std::set<std::string> types;
    std::string symbol, name, minimum, maximum, fallback;  // fallback: lv2info's "Default"
    std::map<std::string, std::string> scale_points;        // value -> label
};

// The text after "key:" with leading spaces dropped: from "Minimum:  -5.000000" the key "Minimum"
// gives "-5.000000". The result is empty both when the key is absent and when nothing follows it,
// and callers treat the two alike.
std::string Field(const std::string& line, const std::string& key) {
    const size_t at = line.find(key + ":");
    if (at == std::string::npos) return "";
    const size_t value = line.find_first_not_of(' ', at + key.size() + 1);
    return value == std::string::npos ? "" : line.substr(value);
}

// Reads the text line by line with two flags that say which multi-line list is open. A "Port"
// header starts a new entry, so an entry's place in the result is the order of printing, which the
// test then uses as the port index.
std::vector<ShownPort> ParseLv2info(const std::string& text) {
    std::vector<ShownPort> ports;
    bool in_types = false, in_points = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("\tPort ", 0) == 0) {
            ports.emplace_back();
            in_types = in_points = false;
            continue;
        }
        // Lines ahead of the first port describe the plug-in itself; they also hold fields such as
        // "Name:", which must not land in a port.
        if (ports.empty()) continue;
        ShownPort& port = ports.back();
        // A blank line makes the search return npos; the min turns that into the line's length, so
        // substr gives an empty string instead of throwing.
        const std::string trimmed = line.substr(std::min(line.find_first_not_of("\t "), line.size()));
        // The first type stands on the "Type:" line itself; the flag lets the more deeply indented
        // lines below it add the rest.
        if (line.find("Type:") != std::string::npos) {
            port.types.insert(Field(line, "Type"));
            in_types = true;
        } else if (line.find("Scale Points:") != std::string::npos) {
            in_points = true;
            in_types = false;
        } else if (in_points && line.rfind("\t\t\t", 0) == 0 && trimmed.find(" = \"") != std::string::npos) {
            const size_t equals = trimmed.find(" = \"");
            // With 0 = "Off" the separator is at 1 and the text is 9 long: the label starts at 1 +
            // 4 = 5 and runs for 9 - 1 - 5 = 3 characters, which leaves out both quotes.
            port.scale_points[trimmed.substr(0, equals)] = trimmed.substr(equals + 4, trimmed.size() - equals - 5);
        } else if (in_types && line.rfind("\t\t ", 0) == 0 && !trimmed.empty()) {
            port.types.insert(trimmed);
        } else {
            // A line that fits neither list closes both, then is tried for the single-valued
            // fields. Empty results are skipped so that a line without the key does not wipe a
            // value found earlier.
            in_types = in_points = false;
            if (!Field(line, "Symbol").empty()) port.symbol = Field(line, "Symbol");
            if (!Field(line, "Name").empty()) port.name = Field(line, "Name");
            if (!Field(line, "Minimum").empty()) port.minimum = Field(line, "Minimum");
            if (!Field(line, "Maximum").empty()) port.maximum = Field(line, "Maximum");
            if (!Field(line, "Default").empty()) port.fallback = Field(line, "Default");
        }
    }
    return ports;
}

// Numbers are compared as text, so this has to match lv2info's six decimals: 5 becomes "5.000000".
std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// One form of one plug-in and the text lv2info must show for it. The symbols are written out by
// hand instead of being taken from PortLayout, so a change in the layout's naming or order fails
// the test.
struct InfoCase {
    const char* module;
    const char* name;          // the readable name before the module's own
    const char* plugin_class;  // as lv2info labels it
    std::vector<std::string> symbols;  // in port order: symbols stay as they were
    bool channel_form = false;         // the channel-for-channel form
};

void PrintTo(const InfoCase& param, std::ostream* out) { *out << param.module; }

class Lv2Info : public ::testing::TestWithParam<InfoCase> {};

// What lv2info shows agrees with the pins the host library reads from the module. The
// system's LV2 folder holds the core vocabulary, which names the plug-in classes.
TEST_P(Lv2Info, ShowsEveryPortWithItsChoicesAndDefaults) {
    const InfoCase& param = GetParam();
    Module module = Load(param.module);
    // Replaces ports and URI together, before the command line is built: with just one of them
    // changed, the text shown would be checked against the other form's layout.
    if (param.channel_form) {
        modhost::Instance pins(module.library);
        module.ports = modhost::lv2::PortLayout(pins.AudioPins(), modhost::lv2::PluginForm::kChannelForChannel);
        module.uri = modhost::lv2::ChannelForChannelUri(module.uri);
    }
    TempDir dir;
    const RunResult result = RunCommand(
        dir, {LV2INFO, module.uri}, "LV2_PATH=" + render_test::ShellWord(std::string(LV2_BUNDLE_DIR) + ":/usr/lib/lv2") + " " + LILV_ENV);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The run of spaces is lv2info's own column padding and part of the match. The expected name
    // joins the readable one from the case, the module's own in brackets and, for the second form,
    // a suffix.
    EXPECT_NE(result.out.find("Name:              " + std::string(param.name) + " (" + module.library->Description().name + ")" +
                              (param.channel_form ? ", channel for channel" : "")),
              std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Class:             " + std::string(param.plugin_class)), std::string::npos);
    EXPECT_NE(result.out.find("Author:            The modsynth-modules developers"), std::string::npos);
    EXPECT_NE(result.out.find("http://lv2plug.in/ns/lv2core#hardRTCapable"), std::string::npos);

    const std::vector<ShownPort> shown = ParseLv2info(result.out);
    // These two size checks must come first and must stop the test: the loop below indexes both
    // lists by port index without a bounds check.
    ASSERT_EQ(shown.size(), module.ports.size()) << result.out;
    ASSERT_EQ(shown.size(), param.symbols.size());
    const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
    for (const Port& port : module.ports) {
        const ShownPort& seen = shown[port.index];
        SCOPED_TRACE(port.pin.name);
        EXPECT_EQ(seen.symbol, param.symbols[port.index]);
        const bool spare = port.kind == PortKind::kSpareOut;
        // An unused channel has no pin name to show, so its number comes from the symbol:
        // "Unused_channel_2" gives "Unused channel 2". An input pin's signal port carries the
        // suffix "signal" to tell it from the control port of the same pin.
        if (spare)
            EXPECT_EQ(seen.name, "Unused channel " + seen.symbol.substr(seen.symbol.rfind('_') + 1));
        else
            EXPECT_EQ(seen.name, port.kind == PortKind::kAudioIn ? port.pin.name + " signal" : port.pin.name);
        // Direction and kind are worked out separately because a spare port mixes them: it is an
        // output and yet a control port, unlike the module's real outputs, which are audio.
        const bool input = port.kind != PortKind::kAudioOut && !spare;
        const bool control = port.kind == PortKind::kChoiceIn || port.kind == PortKind::kValueIn || spare;
        EXPECT_EQ(seen.types.count(lv2 + (input ? "InputPort" : "OutputPort")), 1u);
        EXPECT_EQ(seen.types.count(lv2 + (control ? "ControlPort" : "AudioPort")), 1u);
        if (port.kind == PortKind::kValueIn) {
            // A pin without a default voltage is expected to show 0.
            EXPECT_EQ(seen.fallback, Fixed(port.pin.DefaultVolts().value_or(0.0)));
            const bool mix = port.pin.name == "Mix +/-5";
            EXPECT_EQ(seen.minimum, Fixed(mix ? -5 : -10));
            EXPECT_EQ(seen.maximum, Fixed(mix ? 5 : 10));
        }
        if (port.kind != PortKind::kChoiceIn) continue;
        // The keys are choice indices as plain integers, "0", "1" and so on. Comparing whole maps
        // also catches a surplus point or a swapped label.
        std::map<std::string, std::string> choices;
        for (size_t choice = 0; choice < port.pin.choices.size(); ++choice)
            choices[std::to_string(choice)] = port.pin.choices[choice];
        EXPECT_EQ(seen.scale_points, choices);
        // Active starts ON in a host, whatever the module's own default.
        EXPECT_EQ(seen.fallback, Fixed(port.pin.name == "Active" ? 1 : port.pin.DefaultChoice().value_or(0)));
        EXPECT_EQ(seen.minimum, Fixed(0));
        // The count becomes an int before 1 is taken off: six choices give a maximum of 5, and an
        // empty list would give -1 instead of wrapping round to a huge unsigned value.
        EXPECT_EQ(seen.maximum, Fixed(static_cast<int>(port.pin.choices.size()) - 1));
    }
}

// The channel-for-channel lists repeat the plain ones and add spare ports at the end, so earlier
// indices stay put. The spares bring outputs level with signal inputs: the mixer has three signals
// and one output, hence channels 2 and 3; the oscillator has four signals, hence 2 to 4.
INSTANTIATE_TEST_SUITE_P(
    Bundles, Lv2Info,
    ::testing::Values(
        InfoCase{"mod_osc", "Modulation Oscillator", "Oscillator Plugin",
                 {"Pitch", "Phase_10", "Sync", "Waveform", "Mod_Out", "PitchMod_Accuracy", "Sync_Accuracy", "Active",
                  "Pitch_Volt_Mode", "Pulse2_Slew_Rounding", "HOLD_On_Off", "Pitch_V", "Phase_10_V", "Sync_V",
                  "Pulse2_Slew_Rounding_V"}},
        InfoCase{"mod_osc", "Modulation Oscillator", "Oscillator Plugin",
                 {"Pitch", "Phase_10", "Sync", "Waveform", "Mod_Out", "PitchMod_Accuracy", "Sync_Accuracy", "Active",
                  "Pitch_Volt_Mode", "Pulse2_Slew_Rounding", "HOLD_On_Off", "Pitch_V", "Phase_10_V", "Sync_V",
                  "Pulse2_Slew_Rounding_V", "Unused_channel_2", "Unused_channel_3", "Unused_channel_4"},
                 true},
        InfoCase{"x_mix", "Cross Mixer", "Mixer Plugin",
                 {"Signal_A", "Signal_B", "Mix_5", "Out", "Mix_Mode", "Active", "Signal_A_V", "Signal_B_V", "Mix_5_V"}},
        InfoCase{"x_mix", "Cross Mixer", "Mixer Plugin",
                 {"Signal_A", "Signal_B", "Mix_5", "Out", "Mix_Mode", "Active", "Signal_A_V", "Signal_B_V", "Mix_5_V",
                  "Unused_channel_2", "Unused_channel_3"},
                 true},
        InfoCase{"time_to_osc_pitch", "Time to Oscillator Pitch", "Converter Plugin",
                 {"Time", "OSC_PITCH", "Pitch_Mode", "Time_Mode", "Time_V"}},
        InfoCase{"unit_delay", "Unit Delay", "Delay Plugin", {"Signal_In", "Out", "Active", "Signal_In_V"}}),
    [](const ::testing::TestParamInfo<InfoCase>& info) {
        // GoogleTest needs distinct names within a suite, and two modules occur twice, so the form
        // goes into the name.
        return std::string(info.param.module) + (info.param.channel_form ? "_channel_for_channel" : "");
    });

TEST(Lv2Lilv, Lv2infoListsEveryPluginsFactoryPresets) {
    for (const char* name : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"}) {
        SCOPED_TRACE(name);
        const Module module = Load(name);
        TempDir dir;
        const RunResult info = RunLilv(dir, {LV2INFO, module.uri});
        ASSERT_EQ(info.exit_code, 0) << info.err;
        const auto& presets = modhost::lv2::FactoryPresets(module.library->Description().unique_id);
        // With an empty list the loop below would check nothing and the test would pass.
        ASSERT_FALSE(presets.empty());
        // Labels are searched for from this heading on, so that the same word in a port name or a
        // choice further up does not count as a preset.
        const size_t listed = info.out.find("Presets:");
        ASSERT_NE(listed, std::string::npos) << info.out;
        for (const auto& preset : presets) EXPECT_NE(info.out.find(preset.label, listed), std::string::npos) << preset.label;
    }
}

// --- lv2apply against modhost render -----------------------------------------------------

constexpr int kRate = 8000;
// A quarter of a second at 8000 Hz. Ramp stretches over this length too, so changing it changes
// the slope of the ramps in the cases below.
constexpr int64_t kLength = 2000;

using SignalFn = std::function<float(int64_t)>;

// Settings for one render. Choices and inputs go by pin name ("Mix Mode", "Signal In") while volts
// go by port symbol ("Mix_5_V"); a raw sample is a tenth of the voltage, so 0.5 in a signal stands
// for 5 V.
struct RenderCase {
    const char* name;
    const char* module;
    std::map<std::string, int> choices;     // pin name -> choice index, set with -c
    std::map<std::string, SignalFn> inputs;  // audio input pin name -> raw sample at t
    bool silent = false;                     // the module is switched off: all zeros
    std::map<std::string, double> volts = {};  // control symbol -> volts, set with -c; others at their defaults
};

void PrintTo(const RenderCase& param, std::ostream* out) { *out << param.name; }

class Lv2Apply : public ::testing::TestWithParam<RenderCase> {};

// lv2apply runs its plug-in one frame at a time: every signal that carries anything reaches
// the module as a connected pin, from the frame where it first does, in 1-sample calls.
TEST_P(Lv2Apply, RendersBitForBitWhatTheHostLibraryRendersForConnectedPins) {
    if (!LV2APPLY_CAN_LOAD_BRIDGE)
        GTEST_SKIP() << "lv2apply here is a 64-bit program: it cannot load this build's 32-bit bridge";
    const RenderCase& param = GetParam();
    const Module module = Load(param.module);
    TempDir dir;

    // Signal ports not named by the case are silent; the module reads each control plus its
    // signal, which the patch holds as the input's samples.
    std::vector<std::vector<float>> channels;
    // Holds just the inputs the case names. RenderConnected takes one that is missing here as a
    // set value and works it out from the control volts.
    std::map<std::string, lv2_test::FedInput> fed;
    for (const Port& port : module.ports) {
        if (port.kind != PortKind::kAudioIn) continue;
        const Port& control = module.ports[port.partner];
        const auto set = param.volts.find(control.symbol);
        const double volts = set != param.volts.end() ? set->second : control.default_volts;
        // Divided in double and rounded to float once, as RenderConnected does for an input that
        // is not fed; another order of rounding could differ in the last bit. 3.25 V gives 0.325.
        const float offset = static_cast<float>(volts / 10.0);
        const auto named = param.inputs.find(port.pin.name);
        std::vector<float> signal(kLength, 0.0f), input(kLength);
        for (int64_t t = 0; t < kLength; ++t) {
            if (named != param.inputs.end()) signal[t] = named->second(t);
            // The sum the module is expected to read: a Pitch ramp from -0.3 on the default 5 V
            // (0.5) starts at about 0.2, where the ramp used with Pitch at 0 V starts.
            input[t] = offset + signal[t];
        }
        // The clock comes from the signal without its offset, since a control voltage alone does
        // not connect the pin. The sync square is 0 for its first 50 samples, so that input
        // streams from 50. This must precede the move below, which empties the signal.
        if (named != param.inputs.end()) fed[port.pin.name] = {input, lv2_test::WiredFrom(signal, 1)};
        // A silent port still gets its channel: the file's channels go to the audio inputs by
        // position, so leaving one out would shift the later signals to the wrong ports.
        channels.push_back(std::move(signal));
    }
    const std::string in_wav = (dir.Path() / "in.wav").string();
    ASSERT_TRUE(render_test::WriteWav(in_wav, kRate, channels));

    std::vector<std::string> apply{LV2APPLY, "-i", in_wav, "-o", (dir.Path() / "lv2.wav").string()};
    for (const auto& [pin, choice] : param.choices) {
        const auto port = std::find_if(module.ports.begin(), module.ports.end(),
                                       [&](const Port& p) { return p.pin.name == pin; });
        // Stops on a pin name the module does not have, before the iterator is used on the next
        // line.
        ASSERT_NE(port, module.ports.end()) << pin;
        apply.insert(apply.end(), {"-c", port->symbol, std::to_string(choice)});
    }
    // Volts the tests set are exact in a float, as a control port holds them.
    for (const auto& [symbol, volts] : param.volts) apply.insert(apply.end(), {"-c", symbol, std::to_string(volts)});
    apply.push_back(module.uri);
    const RunResult applied = RunLilv(dir, apply);
    ASSERT_EQ(applied.exit_code, 0) << applied.err;

    std::map<std::string, float> controls(param.volts.begin(), param.volts.end());
    // The same choices again, now keyed by port symbol, which is how RenderConnected looks them
    // up. Both this map and the -c options have to carry each setting, or the two renders differ.
    for (const auto& [pin, choice] : param.choices)
        for (const Port& port : module.ports)
            if (port.pin.name == pin && port.kind == PortKind::kChoiceIn) controls[port.symbol] = static_cast<float>(choice);
    // The block of 1 here goes with the 1 given to WiredFrom above: RenderConnected switches an
    // input to streaming when a block starts exactly at its clock, so a clock off the block grid
    // would be passed over.
    const std::vector<std::vector<float>> hosted =
        lv2_test::RenderConnected(std::string(MODHOST_MODULE_DIR) + "/" + param.module + ".so", kRate, 1, kLength, fed, controls);

    const render_test::Wav bridged = render_test::ReadWav(dir.Path() / "lv2.wav");
    // Both sizes are settled before the loop below, which derives its channel and frame indices
    // from them.
    ASSERT_EQ(bridged.info.frames, kLength);
    ASSERT_EQ(bridged.info.channels, static_cast<int>(hosted.size()));
    // Two silent renders would agree whatever the bridge did.
    const std::set<float> values(bridged.frames.begin(), bridged.frames.end());
    // The set treats +0 and -0 as one value; the comparison by bits that follows tells them apart.
    // A case not marked silent must give at least two different values, so a constant output fails
    // as well.
    if (param.silent)
        EXPECT_EQ(values, std::set<float>{0.0f});
    else
        EXPECT_GT(values.size(), 1u);
    // The file's samples are interleaved: with two outputs, i = 5 would be channel 1 of frame 2.
    for (size_t i = 0; i < bridged.frames.size(); ++i) {
        const size_t channel = i % hosted.size();
        const float want = hosted[channel][i / hosted.size()];
        ASSERT_EQ(std::memcmp(&bridged.frames[i], &want, sizeof(float)), 0)
            << "frame " << i / hosted.size() << ": lv2apply " << bridged.frames[i] << ", host library " << want;
    }
}

// One oscillator's Pulse on another's Sync, its edges inside lv2apply's 1-frame runs: the
// plug-in fed the recorded Pulse renders what modhost renders of the wiring in 1-sample blocks.
TEST(Lv2Apply, SyncFromAnotherOscillatorsPulseRendersAsTheWiredPatch) {
    if (!LV2APPLY_CAN_LOAD_BRIDGE)
        GTEST_SKIP() << "lv2apply here is a 64-bit program: it cannot load this build's 32-bit bridge";
    const Module module = Load("mod_osc");
    TempDir dir;
    // The patch runs in 1-sample blocks to match lv2apply, so a sync edge falls on the same frame
    // in both renders.
    const std::string patch = dir.Write("patch.json", lv2_test::SyncFromPulsePatch(kRate, 1, kLength).dump()).string();
    const RunResult rendered = RunCommand(dir, {MODHOST_BINARY, "render", patch, "-o", (dir.Path() / "host.wav").string()});
    ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
    const render_test::Wav hosted = render_test::ReadWav(dir.Path() / "host.wav");
    ASSERT_EQ(hosted.info.frames, kLength);

    std::vector<std::vector<float>> channels;
    for (const Port& port : module.ports) {
        if (port.kind != PortKind::kAudioIn) continue;
        std::vector<float> signal(kLength, 0.0f);
        // The host's file has two interleaved channels. The first, at 2t, is the recorded Pulse
        // and becomes the Sync signal; the other inputs stay silent but keep their channels in the
        // file.
        if (port.pin.name == "Sync")
            for (int64_t t = 0; t < kLength; ++t) signal[t] = hosted.frames[static_cast<size_t>(t) * 2];
        channels.push_back(std::move(signal));
    }
    const std::string in_wav = (dir.Path() / "in.wav").string();
    ASSERT_TRUE(render_test::WriteWav(in_wav, kRate, channels));
    std::vector<std::string> apply{LV2APPLY, "-i", in_wav, "-o", (dir.Path() / "lv2.wav").string()};
    // These options have to give the plug-in the settings the synced oscillator has in the patch;
    // both come from the same helper header.
    for (const auto& [symbol, value] : lv2_test::SyncedControls()) apply.insert(apply.end(), {"-c", symbol, value});
    apply.push_back(module.uri);
    const RunResult applied = RunLilv(dir, apply);
    ASSERT_EQ(applied.exit_code, 0) << applied.err;
    const render_test::Wav bridged = render_test::ReadWav(dir.Path() / "lv2.wav");
    ASSERT_EQ(bridged.info.frames, kLength);
    // One channel means that a frame number is also an index into the samples, which the loop
    // below relies on.
    ASSERT_EQ(bridged.info.channels, 1);
    // Compares with the host file's second channel, at 2t + 1: frame 3 of the plug-in against
    // sample 7.
    for (int64_t t = 0; t < kLength; ++t)
        ASSERT_EQ(std::memcmp(&bridged.frames[t], &hosted.frames[static_cast<size_t>(t) * 2 + 1], sizeof(float)), 0)
            << "frame " << t << ": lv2apply " << bridged.frames[t] << ", modhost " << hosted.frames[static_cast<size_t>(t) * 2 + 1];
}

// Stops one step short of its end value, as t stays below kLength: from -0.5 to 0.5 it crosses 0
// at t = 1000 and ends at about 0.4995.
float Ramp(int64_t t, float from, float to) { return from + (to - from) * static_cast<float>(t) / kLength; }
// Starts low: with a half period of 50, samples 0 to 49 are low, 50 to 99 high, and 100 is low
// again.
float Square(int64_t t, int64_t half_period, float low, float high) { return (t / half_period) % 2 == 0 ? low : high; }

const SignalFn kPitchRamp = [](int64_t t) { return Ramp(t, 0.2f, 0.45f); };
// Meant to be added to the default 5 V: 0.5 plus this ramp covers the range of kPitchRamp, from
// 0.2 to 0.45.
const SignalFn kPitchOffsetRamp = [](int64_t t) { return Ramp(t, -0.3f, -0.05f); };
const SignalFn kSyncSquare = [](int64_t t) { return Square(t, 50, 0.0f, 0.5f); };
// Two signals crossed by a Mix ramp over the whole -5 V to +5 V range.
const std::map<std::string, SignalFn> kMixInputs = {
    {"Signal_A", [](int64_t t) { return 0.3f * std::sin(0.05f * static_cast<float>(t)); }},
    {"Signal_B", [](int64_t t) { return Square(t, 32, -0.2f, 0.2f); }},
    {"Mix +/-5", [](int64_t t) { return Ramp(t, -0.5f, 0.5f); }},
};
// Leaves the Mix signal out so that its control alone sets the mix. It reads kMixInputs while
// being built and so must stay below it.
const std::map<std::string, SignalFn> kMixSignals = {{"Signal_A", kMixInputs.at("Signal_A")},
                                                     {"Signal_B", kMixInputs.at("Signal_B")}};
// From 10 mV (a 1 ms or 1 s period, by the Time Mode) up to 4 V.
const std::map<std::string, SignalFn> kTimeInputs = {{"Time", [](int64_t t) { return Ramp(t, 0.001f, 0.4f); }}};
// The single non-zero sample comes at 10, so the input is a set value for ten samples and a
// connected pin from there on, even though the signal falls back to 0.
const std::map<std::string, SignalFn> kImpulse = {{"Signal In", [](int64_t t) { return t == 10 ? 0.8f : 0.0f; }}};

// Pitch_V is set to 0 where a ramp should give the whole pitch, since the default 5 V would add
// 0.5 to it. The cases flagged true have the module switched off through Active or Mix Mode and
// expect zeros throughout. In mix_balanced_control the mix input holds 2.5 V, a steady 0.25.
INSTANTIATE_TEST_SUITE_P(
    Modules, Lv2Apply,
    ::testing::Values(
        // Pitch from its control alone (at its default, 5 V, then set), and a signal added to it.
        RenderCase{"osc_saw_pitch_default", "mod_osc", {{"Waveform", 7}}, {}},
        RenderCase{"osc_saw_pitch_control", "mod_osc", {{"Waveform", 7}}, {}, false, {{"Pitch_V", 3.25}}},
        RenderCase{"osc_sine_pitch_ramp_on_default", "mod_osc", {{"Waveform", 1}}, {{"Pitch", kPitchOffsetRamp}}},
        RenderCase{"osc_sine_pitch_ramp", "mod_osc", {{"Waveform", 1}}, {{"Pitch", kPitchRamp}}, false, {{"Pitch_V", 0.0}}},
        RenderCase{"osc_tri_pitch_ramp_khz", "mod_osc", {{"Waveform", 3}, {"Pitch Volt Mode", 1}},
                   {{"Pitch", [](int64_t t) { return Ramp(t, 0.01f, 0.03f); }}}, false, {{"Pitch_V", 0.0}}},
        RenderCase{"osc_saw_sync_square_high", "mod_osc", {{"Waveform", 7}}, {{"Sync", kSyncSquare}}, false, {{"Pitch_V", 3.0}}},
        RenderCase{"osc_pulse_sync_square_low", "mod_osc", {{"Waveform", 15}, {"Sync Accuracy", 0}}, {{"Sync", kSyncSquare}},
                   false, {{"Pitch_V", 3.0}}},
        RenderCase{"osc_pulse_width_ramp", "mod_osc", {{"Waveform", 15}},
                   {{"Phase:+/-10", [](int64_t t) { return Ramp(t, -0.5f, 0.5f); }}}, false, {{"Pitch_V", 4.5}}},
        RenderCase{"osc_off_switch", "mod_osc", {{"Waveform", 7}, {"Active", 0}}, {}, true},
        RenderCase{"mix_balanced", "x_mix", {{"Mix Mode", 0}}, kMixInputs},
        RenderCase{"mix_balanced_control", "x_mix", {{"Mix Mode", 0}}, kMixSignals, false, {{"Mix_5_V", 2.5}}},
        RenderCase{"mix_analogue", "x_mix", {{"Mix Mode", 1}}, kMixInputs},
        RenderCase{"mix_peak1", "x_mix", {{"Mix Mode", 2}}, kMixInputs},
        RenderCase{"mix_peak2", "x_mix", {{"Mix Mode", 3}}, kMixInputs},
        RenderCase{"mix_peak3", "x_mix", {{"Mix Mode", 4}}, kMixInputs},
        RenderCase{"mix_off", "x_mix", {{"Mix Mode", 5}}, kMixInputs, true},
        RenderCase{"time_seconds_to_oct", "time_to_osc_pitch", {{"Pitch Mode", 0}, {"Time Mode", 0}}, kTimeInputs},
        RenderCase{"time_milliseconds_to_khz", "time_to_osc_pitch", {{"Pitch Mode", 1}, {"Time Mode", 1}}, kTimeInputs},
        RenderCase{"time_seconds_to_hz", "time_to_osc_pitch", {{"Pitch Mode", 2}, {"Time Mode", 0}}, kTimeInputs},
        RenderCase{"delay_impulse", "unit_delay", {}, kImpulse},
        RenderCase{"delay_off_impulse", "unit_delay", {{"Active", 0}}, kImpulse, true}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

}  // namespace
