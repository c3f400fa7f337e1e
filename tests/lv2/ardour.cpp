// Ardour (its Lua interpreter on the dummy backend, then its command-line export) runs the
// mixer with a control automated from one value to another: the output is a patch's timed
// change at the sample where Ardour applies the step, the automation point's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/instance.h"
#include "host/library.h"
#include "lv2/factory_presets.h"
#include "lv2/plugin_uri.h"
#include "lv2/port_layout.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::RunCommand;
using render_test::RunResult;
using render_test::TempDir;

constexpr int kRate = 48000;
constexpr int kLength = 9600;
constexpr int kStepAt = 4800;
// Ardour's time unit: 282,240,000 a second.
constexpr long long kSuperclocksPerSample = 282240000LL / kRate;

// A mono track with the mixer, Signal_A at 3 V and Signal_B at -2 V, its Mix (port 8)
// automated from -2.5 V to +2.5 V at kStepAt; the session saved.
std::string SessionScript(const std::string& folder) {
    return "AudioEngine:set_backend(\"None (Dummy)\", \"\", \"\")\n"
           "AudioEngine:start(false)\n"
           "create_session(\"" + folder + "\", \"automated\", " + std::to_string(kRate) + ")\n"
           "local track = Session:new_audio_track(1, 1, nil, 1, \"mix\", ARDOUR.PresentationInfo.max_order,\n"
           "    ARDOUR.TrackMode.Normal, true):front()\n"
           "track:input():disconnect_all(nil)\n"
           // Ardour connects a new track to the master bus in the background, which a loaded
           // machine may leave undone when the session is saved: connected here instead.
           "track:output():audio(0):connect(Session:master_out():input():audio(0):name())\n"
           "local mixer = ARDOUR.LuaAPI.new_plugin(Session, \"urn:modsynth-modules:lv2:X_Mix_ZR2004\", ARDOUR.PluginType.LV2, \"\")\n"
           "track:add_processor_by_index(mixer, 0, nil, true)\n"
           // Controls are numbered among the control inputs: Signal_A_V is the third, Signal_B_V the fourth.
           "ARDOUR.LuaAPI.set_processor_param(mixer, 2, 3)\n"
           "ARDOUR.LuaAPI.set_processor_param(mixer, 3, -2)\n"
           "local mix = mixer:to_insert():to_automatable():automation_control(\n"
           "    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 8), false)\n"
           "mix:alist():add(Temporal.timepos_t(0), -2.5, false, true)\n"
           "mix:alist():add(Temporal.timepos_t(" + std::to_string(kStepAt) + "), 2.5, false, true)\n"
           "mix:set_automation_state(ARDOUR.AutoState.Play)\n"
           "Session:save_state(\"\", false, false, false, false, false)\n"
           "close_session()\n";
}

// What the Lua bindings leave out, written into the saved session: the session range the
// export renders, and a step (discrete) line between the two points instead of a ramp.
bool CompleteSession(const TempDir& dir, const std::string& name) {
    std::string text = render_test::ReadText(dir.Path() / name);
    const std::string range = "<Locations>\n    <Location id=\"1000000\" name=\"session\" start=\"a0\" end=\"a" +
                              std::to_string(kLength * kSuperclocksPerSample) +
                              "\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" cue=\"0\"/>\n  </Locations>";
    const size_t locations = text.find("<Locations/>");
    if (locations == std::string::npos) return false;
    text.replace(locations, std::strlen("<Locations/>"), range);
    const std::regex line("(automation-id=\"parameter-8\" id=\"[0-9]+\" interpolation-style=\")Linear\"");
    if (!std::regex_search(text, line)) return false;
    text = std::regex_replace(text, line, "$1Discrete\"");
    dir.Write(name, text);
    return true;
}

TEST(Lv2Ardour, AnAutomatedStepRendersAsATimedChangeWhereArdourAppliesIt) {
    TempDir dir;
    const std::string folder = (dir.Path() / "session").string();
    const std::string env = "LV2_PATH=" + render_test::ShellWord(LV2_BUNDLE_DIR) +
                            " XDG_CONFIG_HOME=" + render_test::ShellWord((dir.Path() / "config").string());
    const std::string script = dir.Write("session.lua", SessionScript(folder)).string();
    const RunResult made = RunCommand(dir, {ARDOUR_LUA, script}, env);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    ASSERT_TRUE(CompleteSession(dir, "session/automated.ardour")) << made.out << made.err;
    const std::string exported = (dir.Path() / "ardour.wav").string();
    const RunResult run = RunCommand(dir, {ARDOUR_EXPORT, "-b", "float", "-o", exported, folder, "automated"}, env);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

    // The track's one output feeds the master bus's first channel, without a panner.
    const render_test::Wav ardour = render_test::ReadWav(exported);
    ASSERT_EQ(ardour.info.frames, kLength);
    std::vector<float> out(kLength);
    for (int t = 0; t < kLength; ++t) out[t] = ardour.frames[static_cast<size_t>(t) * ardour.info.channels];
    // Ardour cuts its run at the point, or (seen once in sixteen exports run eight at a
    // time) a few samples before it: the step is where Ardour applied the change.
    const int step = static_cast<int>(std::find_if(out.begin(), out.end(), [&](float f) { return f != out[0]; }) - out.begin());
    EXPECT_LE(step, kStepAt);
    EXPECT_GE(step, kStepAt - 64);

    const nlohmann::json patch = {
        {"sample_rate", kRate},
        {"duration", kLength},
        {"modules", {{{"name", "m"}, {"module", "x_mix"}, {"values", {{"Signal_A", "3V"}, {"Signal_B", "-2V"}, {"Mix +/-5", "-2.5V"}}}}}},
        {"automation", {{{"pin", "m.Mix +/-5"}, {"at", std::clamp(step, 1, kLength - 1)}, {"value", "2.5V"}}}},
        {"record", {"m.Out"}}};
    const std::string rendered_path = (dir.Path() / "modhost.wav").string();
    const RunResult rendered =
        RunCommand(dir, {MODHOST_BINARY, "render", dir.Write("patch.json", patch.dump()).string(), "-o", rendered_path});
    ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
    const render_test::Wav hosted = render_test::ReadWav(rendered_path);
    ASSERT_EQ(hosted.info.frames, kLength);
    for (int t = 0; t < kLength; ++t)
        ASSERT_EQ(std::memcmp(&out[t], &hosted.frames[t], sizeof(float)), 0) << "frame " << t << ": Ardour " << out[t] << ", modhost " << hosted.frames[t];
}

// Ardour lists each plug-in's presets, and loading one sets every control input to the
// preset's value.
TEST(Lv2Ardour, LoadsEveryFactoryPreset) {
    struct Expected {
        std::string uri, label;
        std::vector<double> values;  // by control input, in port order
    };
    std::vector<Expected> expected;
    for (const char* module : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"}) {
        const auto library = modhost::ModuleLibrary::Load(std::string(LV2_BUNDLE_DIR) + "/" + module + ".lv2/" LV2_MODULE_FILE);
        modhost::Instance pins(library);
        const auto ports = modhost::lv2::PortLayout(pins.AudioPins());
        const std::string uri = modhost::lv2::PluginUri(library->Description().unique_id);
        for (const auto& preset : modhost::lv2::FactoryPresets(library->Description().unique_id)) {
            Expected entry{uri, preset.label, {}};
            for (const auto& [port, value] : modhost::lv2::PresetPortValues(ports, preset)) entry.values.push_back(value);
            expected.push_back(entry);
        }
    }
    TempDir dir;
    std::ostringstream script;
    script << "AudioEngine:set_backend(\"None (Dummy)\", \"\", \"\")\nAudioEngine:start(false)\n"
           << "create_session(\"" << (dir.Path() / "session").string() << "\", \"presets\", " << kRate << ")\n"
           << "local track = Session:new_audio_track(1, 1, nil, 1, \"t\", ARDOUR.PresentationInfo.max_order,\n"
           << "    ARDOUR.TrackMode.Normal, true):front()\n";
    for (const Expected& entry : expected) {
        script << "do\n  local p = ARDOUR.LuaAPI.new_plugin(Session, \"" << entry.uri << "\", ARDOUR.PluginType.LV2, \"\")\n"
               << "  track:add_processor_by_index(p, 0, nil, true)\n"
               << "  local plugin = p:to_insert():plugin(0)\n"
               << "  local preset = plugin:preset_by_label(\"" << entry.label << "\")\n"
               << "  if preset and plugin:load_preset(preset) then\n"
               << "    local line = \"PRESET\"\n"
               << "    for j = 0, " << entry.values.size() - 1 << " do line = line .. \" \" .. ARDOUR.LuaAPI.get_processor_param(p, j, true) end\n"
               << "    print(line)\n  else print(\"PRESET missing\") end\n"
               << "  track:remove_processor(p, nil, true)\nend\n";
    }
    script << "close_session()\n";
    const std::string env = "LV2_PATH=" + render_test::ShellWord(LV2_BUNDLE_DIR) +
                            " XDG_CONFIG_HOME=" + render_test::ShellWord((dir.Path() / "config").string());
    const RunResult run = RunCommand(dir, {ARDOUR_LUA, dir.Write("presets.lua", script.str()).string()}, env);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    std::istringstream lines(run.out);
    size_t next = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("PRESET", 0) != 0) continue;
        ASSERT_LT(next, expected.size()) << run.out;
        const Expected& entry = expected[next++];
        SCOPED_TRACE(entry.label);
        std::istringstream words(line.substr(6));
        std::vector<double> shown;
        for (double value; words >> value;) shown.push_back(value);
        EXPECT_EQ(shown, entry.values) << line;
    }
    EXPECT_EQ(next, expected.size()) << run.out;
}

}  // namespace
