// Pd runs the externals as a user's patch would, in batch mode; each patch records its
// signals with writesf~, and `modhost render` of the patch file of the same name gives the
// same samples, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::RunCommand;
using render_test::RunResult;
using render_test::TempDir;

// Runs PD_PATCH_DIR/NAME.pd in a fresh folder, where it writes out.wav.
RunResult RunPd(const TempDir& dir, const std::string& name, const std::string& rate = "48000") {
    std::filesystem::copy_file(std::string(PD_PATCH_DIR) + "/" + name + ".pd", dir.Path() / (name + ".pd"));
    return RunCommand(dir, {PD_PROGRAM, "-nogui", "-noaudio", "-batch", "-r", rate, "-path", PD_LIBRARY_DIR, "-path",
                            PD_PROBE_DIR, (dir.Path() / (name + ".pd")).string()},
                      PD_ENV);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// A 32-bit float WAV file as Pd's writesf~ writes it, every frame up to the file's end:
// Pd 0.53 writes every frame but, with three channels, gives the data chunk a size some
// frames short. Empty when the file is no such file.
struct PdWav {
    int channels = 0;
    std::vector<float> frames;
};

PdWav ReadPdWav(const std::filesystem::path& path) {
    const std::string bytes = render_test::ReadText(path);
    PdWav wav;
    const auto word = [&](size_t at, size_t size) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, size);
        return value;
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = word(at + 4, 4);
        if (id == "fmt " && at + 12 <= bytes.size()) wav.channels = static_cast<int>(word(at + 10, 2));
        if (id == "data") {
            wav.frames.resize((bytes.size() - at - 8) / sizeof(float));
            std::memcpy(wav.frames.data(), bytes.data() + at + 8, wav.frames.size() * sizeof(float));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct PdCase {
    const char* patch;                     // NAME.pd and NAME.json under tests/pd/
    const char* rate = "48000";            // Pd's and the render's sample rate
};

void PrintTo(const PdCase& param, std::ostream* out) { *out << param.patch << " at " << param.rate << " Hz"; }

class PdRender : public testing::TestWithParam<PdCase> {};

// Pd stops recording at a block's start, where the patch's length falls inside a block at
// 44.1 kHz: the shorter of the two recordings is compared, and it lacks less than a block.
TEST_P(PdRender, EverySampleIsModhostsRender) {
    const PdCase& param = GetParam();
    TempDir dir;
    const RunResult pd = RunPd(dir, param.patch, param.rate);
    ASSERT_EQ(pd.exit_code, 0) << pd.err;
    EXPECT_EQ(pd.err.find("error"), std::string::npos) << pd.err;
    const std::string json = std::string(PD_PATCH_DIR) + "/" + param.patch + ".json";
    const RunResult render = RunCommand(dir, {MODHOST_BINARY, "render", "-q", json, "--rate", param.rate, "-o",
                                              (dir.Path() / "modhost.wav").string()});
    ASSERT_EQ(render.exit_code, 0) << render.err;
    const render_test::Wav expected = render_test::ReadWav(dir.Path() / "modhost.wav");
    const PdWav got = ReadPdWav(dir.Path() / "out.wav");
    ASSERT_EQ(got.channels, expected.info.channels);
    ASSERT_GT(expected.frames.size(), 0u);
    const size_t block = 64 * static_cast<size_t>(got.channels);
    ASSERT_GT(got.frames.size() + block, expected.frames.size());
    ASSERT_GT(expected.frames.size() + block, got.frames.size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < std::min(got.frames.size(), expected.frames.size()); ++i)
        if (!SameBits(got.frames[i], expected.frames[i]) && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first at frame " << first / static_cast<size_t>(expected.info.channels) << ": "
                             << got.frames[first] << " against " << expected.frames[first];
}

INSTANTIATE_TEST_SUITE_P(Patches, PdRender,
                         testing::Values(PdCase{"saw_arguments"}, PdCase{"saw_arguments", "44100"},
                                         PdCase{"fresh_object"}, PdCase{"lfo_into_pitch"}, PdCase{"cross_mixer"},
                                         PdCase{"waveform_message"}, PdCase{"converter_delay"},
                                         PdCase{"sleeping_mixer"}, PdCase{"dsp_off_and_on"},
                                         PdCase{"block_256"}),
                         [](const testing::TestParamInfo<PdCase>& info) {
                             return std::string(info.param.patch) + "_" + info.param.rate;
                         });

// Each bad argument and message gives one error naming the object and what was wrong; the
// good messages after them give none.
TEST(PdErrors, BadArgumentsAndMessagesGiveOneErrorEach) {
    TempDir dir;
    const RunResult pd = RunPd(dir, "errors");
    ASSERT_EQ(pd.exit_code, 0) << pd.err;
    const std::vector<std::string> expected = {
        "error: mod_osc~: Pich: no pin \"Pich\"; pins: Pitch, Phase_10, Sync, Waveform, PitchMod_Accuracy, "
        "Sync_Accuracy, Active, Pitch_Volt_Mode, Pulse2_Slew_Rounding, HOLD_On_Off",
        "error: mod_osc~: Waveform: unknown choice \"Foo\"; choices: Off, Sine, Sinic, Tri, Peak, Dip, Hump, Saw, "
        "RipSaw1, RipSaw2, Ramp, RipRamp1, RipRamp2, SharkR, SharkL, Pulse, Rnd, Rnd2, PureSine, Pulse2",
        "error: mod_osc~: Pitch: expected volts (\"5V\", \"-250mV\" or 5), not \"3Q\"",
        "error: mod_osc~: argument \"7\" is not PIN=VALUE (Waveform=Saw, Pitch=3V)",
        "error: x_mix~: Mix_5: expected volts (\"5V\", \"-250mV\" or 5), not \"2Q\"",
        "error: x_mix~: Mix_Mode: unknown choice \"Nope\"; choices: Balanced, Analogue, Peak1, Peak2, Peak3, OFF",
        "error: x_mix~: Nothing: no pin \"Nothing\"; pins: Signal_A, Signal_B, Mix_5, Mix_Mode, Active",
        "error: x_mix~: Active: no value (\"Active VALUE\")",
    };
    EXPECT_EQ(Lines(pd.err), expected);
}

// Two objects made at 100 ms and deleted at 300 ms while DSP runs, summed into one bus:
// silence before, their saw between, silence after until the stop at 1.5 s, and Pd exits
// cleanly.
TEST(PdDsp, ObjectsCreatedAndDeletedWhileDspRuns) {
    TempDir dir;
    const RunResult pd = RunPd(dir, "created_and_deleted");
    ASSERT_EQ(pd.exit_code, 0) << pd.err;
    EXPECT_EQ(pd.err.find("error"), std::string::npos) << pd.err;
    const PdWav got = ReadPdWav(dir.Path() / "out.wav");
    ASSERT_GE(got.frames.size(), 72000u);
    const auto silent = [&](size_t from, size_t to) {
        return std::all_of(got.frames.begin() + from, got.frames.begin() + to, [](float s) { return s == 0.0f; });
    };
    // A block either side: the bus may be read before or after its throwers run.
    EXPECT_TRUE(silent(0, 4800));
    EXPECT_FALSE(silent(4800 + 64, 14400));
    EXPECT_TRUE(silent(14400 + 64, got.frames.size()));
}

// Pd's own SSE state, as the first block shows it before any external ran, is the state
// before and after a run of the externals in the DSP chain ten blocks later: the externals
// hand back what they found, whatever it is (Debian's Pd flushes to zero).
TEST(PdDsp, TheChainAroundTheObjectsRunsInPdsOwnState) {
    TempDir dir;
    const RunResult pd = RunPd(dir, "fp_state");
    ASSERT_EQ(pd.exit_code, 0) << pd.err;
    const std::vector<std::string> lines = Lines(pd.err);
    ASSERT_EQ(lines.size(), 4u) << pd.err;
    const std::string own = lines[0].substr(lines[0].rfind(' ') + 1);
    EXPECT_EQ(lines[0], "fp_probe~ before: mxcsr " + own);
    for (const std::string& line : lines) EXPECT_EQ(line.substr(line.rfind(' ') + 1), own) << pd.err;
}

// Every help patch, and the library's meta patch, opened as an abstraction with DSP on.
TEST(PdHelp, HelpPatchesRunWithoutError) {
    TempDir dir;
    const RunResult pd = RunPd(dir, "help_patches");
    ASSERT_EQ(pd.exit_code, 0) << pd.err;
    EXPECT_EQ(pd.err.find("error"), std::string::npos) << pd.err;
    EXPECT_EQ(pd.err.find("couldn't create"), std::string::npos) << pd.err;
}

}  // namespace
