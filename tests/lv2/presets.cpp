// The factory presets as a host loads them: jalv lists each plug-in's presets and applies
// them, and a plug-in set to the values jalv shows renders what `modhost render` renders of
// a patch with the preset's values.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "lv2/factory_presets.h"
#include "lv2/plugin_uri.h"
#include "tests/lv2/plugin_host.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using modhost::lv2::FactoryPreset;
using modhost::lv2::Port;
using modhost::lv2::PortKind;
using render_test::RunCommand;
using render_test::RunResult;
using render_test::TempDir;

constexpr int kRate = 48000;
// One block size serves the JACK period, the plug-in's runs and the patch. The oscillator's phase
// rounds by where its calls are cut, so a bit-for-bit comparison needs both renders cut at the
// same frames.
constexpr int kRun = 256;
// Not a multiple of kRun, so a short last block is covered too: 18 runs of 256 make 4608 frames
// and a 19th renders the remaining 192.
constexpr int kLength = 4800;

std::string Bundle(const std::string& module) { return std::string(LV2_BUNDLE_DIR) + "/" + module + ".lv2"; }

// A JACK server on the dummy driver under a name of its own, for jalv to run against.
class JackServer {
public:
    // The name goes into this process's environment before the spawn, so the server and every jalv
    // started later inherit it and meet under it. The process id keeps concurrent test runs apart.
    JackServer() : m_name("modhost_presets_" + std::to_string(getpid())) {
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        std::vector<std::string> words{JACKD, "--no-realtime", "-d", "dummy", "-r", std::to_string(kRate), "-p", std::to_string(kRun)};
        // These pointers reach into the strings of `words`, which must stay unchanged until the
        // spawn has returned.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn searches no PATH, so JACKD has to be a usable path. It reports failure by
        // its return value, and -1 then marks that there is no child to stop.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~JackServer() {
        // The guard matters: kill with a pid of -1 would signal every process this user may
        // signal.
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        // Waits until the server has really ended and reaps it, so no zombie is left.
        waitpid(m_pid, nullptr, 0);
    }
    // A copy would signal and wait for the same process a second time.
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    // True once the process is spawned, which doesn't mean it accepts clients yet; RunJalv retries
    // for that.
    bool Started() const { return m_pid > 0; }

private:
    std::string m_name;
    pid_t m_pid = -1;
};

// jalv's console for the plug-in, given `commands` one a line with a pause before each
// (jalv applies a preset between its cycles); its output, once the server answers.
RunResult RunJalv(const TempDir& dir, const std::string& uri, const std::vector<std::string>& commands) {
    std::ostringstream script;
    script << "{";
    // Each command is an argument to printf's '%s\n', so a percent sign or backslash in it reaches
    // jalv unchanged. When the group ends, the pipe closes and jalv reads end of input.
    for (const std::string& command : commands) script << " sleep 0.3; printf '%s\\n' " << render_test::ShellWord(command) << ";";
    script << " } | " << render_test::ShellWord(JALV) << " -n presets " << render_test::ShellWord(uri) << "\n";
    const std::string path = dir.Write("jalv.sh", script.str()).string();
    const std::string env = "LV2_PATH=" + render_test::ShellWord(LV2_BUNDLE_DIR);
    RunResult result;
    // Each attempt runs the whole script again. After 25 without the "Block length:" line the last
    // result is returned as it is, and the caller has to check for that line.
    for (int attempt = 0; attempt < 25; ++attempt) {
        result = RunCommand(dir, {"sh", path}, env);
        if (result.out.find("Block length:") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server is still starting
    }
    return result;
}

// The control values of each "controls" listing in jalv's output ("SYMBOL = VALUE" lines),
// the first one being the plug-in's at start.
std::vector<std::map<std::string, float>> ControlListings(const std::string& out) {
    // Starts with one listing, so that lines before the first prompt have a place to go.
    std::vector<std::map<std::string, float>> listings(1);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The commands come through a pipe and aren't echoed, so a command's first output line
        // follows the prompt on the same line. Cutting off the two characters keeps that line's
        // control from being lost.
        if (line.rfind("> ", 0) == 0) {
            listings.emplace_back();
            line = line.substr(2);
        }
        const size_t equals = line.find(" = ");
        // The first space must be the one before the equals sign, which rejects text with a longer
        // left side. "gain = 2.5" has both at 4 and is read from 7; "a b = 1" has them at 1 and 3
        // and is skipped.
        if (equals != std::string::npos && line.find(' ') == equals)
            listings.back()[line.substr(0, equals)] = std::strtof(line.c_str() + equals + 3, nullptr);
    }
    return listings;
}

// The bundle's plug-in with its controls at `values`, every signal port silent.
std::vector<float> RenderBridged(const std::string& module, const std::map<std::string, float>& values) {
    lv2_test::Plugin plugin(Bundle(module), kRate, kRun);
    std::vector<float> silence(kLength, 0.0f), out(kLength), spare(4);
    const Port* output = nullptr;
    for (const Port& port : plugin.Ports()) {
        if (port.kind == PortKind::kAudioIn) plugin.Connect(port.symbol, silence.data());
        if (port.kind == PortKind::kSpareOut) plugin.Connect(port.symbol, &spare[0]);
        if (port.kind == PortKind::kAudioOut) output = &port;
    }
    // Controls missing from `values` keep the default the Plugin constructor gave them; an unknown
    // symbol throws.
    for (const auto& [symbol, value] : values) plugin.Control(symbol) = value;
    plugin.Activate();
    for (int first = 0; first < kLength; first += kRun) {
        // The output moves on with every run so the blocks land one after another, while the
        // inputs stay connected to the same zeros.
        plugin.Connect(output->symbol, out.data() + first);
        plugin.Run(static_cast<uint32_t>(std::min(kRun, kLength - first)));
    }
    return out;
}

// `modhost render` of the module with the preset's values, in blocks of the runs above.
std::vector<float> RenderWithModhost(const TempDir& dir, const std::string& module, const std::vector<Port>& ports,
                                     const FactoryPreset& preset) {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& set : preset.values) {
        // The patch takes volts as text with a unit and a choice as a plain integer, so the port's
        // kind decides the form.
        const bool volts = std::any_of(ports.begin(), ports.end(),
                                       [&](const Port& port) { return port.kind == PortKind::kValueIn && port.pin.name == set.pin; });
        if (volts)
            values[set.pin] = std::to_string(set.value) + "V";
        else
            values[set.pin] = static_cast<int>(set.value);
    }
    // The result is dereferenced unchecked: the module must have an audio output.
    const Port& output = *std::find_if(ports.begin(), ports.end(), [](const Port& port) { return port.kind == PortKind::kAudioOut; });
    const nlohmann::json patch = {{"sample_rate", kRate},
                                  {"block_size", kRun},
                                  {"duration", kLength},
                                  {"modules", {{{"name", "m"}, {"module", module}, {"values", values}}}},
                                  {"record", {"m." + output.pin.name}}};
    const std::string path = dir.Write(preset.slug + ".json", patch.dump()).string();
    const std::string wav = (dir.Path() / (preset.slug + ".wav")).string();
    const RunResult rendered = RunCommand(dir, {MODHOST_BINARY, "render", path, "-o", wav});
    // The ASSERT macros need a function returning void, so a failure is only recorded here and the
    // caller's size check follows.
    EXPECT_EQ(rendered.exit_code, 0) << rendered.err;
    return render_test::ReadWav(wav).frames;
}

TEST(Lv2Presets, JalvAppliesEveryPresetAndItRendersAsItsPatch) {
    const JackServer server;
    ASSERT_TRUE(server.Started());
    for (const char* module : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"}) {
        SCOPED_TRACE(module);
        const auto library = modhost::ModuleLibrary::Load(Bundle(module) + "/" LV2_MODULE_FILE);
        const std::string uri = modhost::lv2::PluginUri(library->Description().unique_id);
        modhost::Instance pins(library);
        const std::vector<Port> ports = modhost::lv2::PortLayout(pins.AudioPins());
        const auto& presets = modhost::lv2::FactoryPresets(library->Description().unique_id);
        // Without presets the loops below would pass having compared nothing.
        ASSERT_FALSE(presets.empty());

        TempDir dir;
        std::vector<std::string> commands{"presets"};
        for (const FactoryPreset& preset : presets) {
            commands.push_back("preset " + modhost::lv2::PresetUri(uri, preset));
            commands.push_back("controls");
        }
        const RunResult jalv = RunJalv(dir, uri, commands);
        ASSERT_NE(jalv.out.find("Block length:"), std::string::npos) << jalv.out << jalv.err;
        const auto listings = ControlListings(jalv.out);
        // The start, the preset list, per preset its application and its listing, the
        // last prompt.
        ASSERT_EQ(listings.size(), 3 + 2 * presets.size()) << jalv.out;
        // With two presets there are 7 listings: 0 the start, 1 the preset list, 2 and 4 the
        // applications, 3 and 5 the controls, 6 the last prompt. Hence 3 + 2 * p below.
        for (size_t p = 0; p < presets.size(); ++p) {
            const FactoryPreset& preset = presets[p];
            SCOPED_TRACE(preset.label);
            EXPECT_NE(jalv.out.find(modhost::lv2::PresetUri(uri, preset) + " (" + preset.label + ")"), std::string::npos);
            const std::map<std::string, float>& shown = listings[3 + 2 * p];
            // A control jalv didn't show compares as -1e9, so the check fails naming the port
            // instead of throwing.
            for (const auto& [port, value] : modhost::lv2::PresetPortValues(ports, preset))
                EXPECT_EQ(shown.count(port->symbol) ? shown.at(port->symbol) : -1e9f, static_cast<float>(value)) << port->symbol;
            // The plug-in gets the values jalv printed and modhost the preset's own, so a value
            // that went wrong on the way through jalv can show up in the sound as well.
            const std::vector<float> bridged = RenderBridged(module, shown), hosted = RenderWithModhost(dir, module, ports, preset);
            ASSERT_EQ(hosted.size(), bridged.size());
            // Comparing bytes is stricter than ==, which would take 0.0 and -0.0 as equal.
            for (size_t i = 0; i < bridged.size(); ++i)
                ASSERT_EQ(std::memcmp(&bridged[i], &hosted[i], sizeof(float)), 0)
                    << "sample " << i << ": plug-in " << bridged[i] << ", modhost " << hosted[i];
        }
    }
}

}  // namespace
