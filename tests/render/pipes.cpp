// modhost in a pipeline with the tools its users know: WAV into sox, FLAC into flac, a patch
// from stdin; each gives the samples of a render to a file. And the WAV files sox and
// libsndfile read without a word.
#include <gtest/gtest.h>

#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::ReadWav;
using render_test::RunCommand;
using render_test::ShellWord;
using render_test::Installed;
using render_test::TempDir;

namespace fs = std::filesystem;

// A probe's ramp on two channels: every sample differs from its neighbours.
std::string Patch() {
    return std::string(R"({"sample_rate": 8000, "block_size": 64, "duration": "250ms",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"(", "values": {"In": "1.5 V"}}],
  "automation": [{"pin": "p.In", "ramp": ["10ms", "200ms"], "to": "-2.5V"}],
  "record": ["p.Out", "p.Level"]})";
}

render_test::RunResult Shell(const TempDir& dir, const std::string& line) { return RunCommand(dir, {"sh", "-c", line}); }

std::string Modhost() { return ShellWord(MODHOST_BINARY); }

void ExpectSameFrames(const fs::path& got, const fs::path& want) {
    const render_test::Wav a = ReadWav(got), b = ReadWav(want);
    ASSERT_FALSE(b.frames.empty()) << want;
    EXPECT_EQ(a.info.channels, b.info.channels);
    EXPECT_EQ(a.info.samplerate, b.info.samplerate);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t k = 0; k < a.frames.size(); ++k) ASSERT_EQ(a.frames[k], b.frames[k]) << k;
}

// Each tool reads modhost's stdout and writes piped.wav, which must hold the samples of the
// same render to a file.
TEST(RenderPipes, StdoutIntoTheToolsUsersKnow) {
    const struct {
        const char* tool;
        const char* file;  // the render to a file: its options
        const char* pipe;  // the render into the tool: modhost's options, then the tool
    } cases[] = {
        // sox names no type for its input: it must know the stream by its first bytes. It
        // carries samples as 32-bit integers, so floats would come back rounded: 24 bits go
        // through exactly.
        {"sox", "--bits 24 -o file.wav", "--bits 24 -o - | sox - piped.wav"},
        {"flac", "-o file.wav --bits 24 -t flac", "-t flac -o - | flac -d -s -f -o piped.wav -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        if (!Installed(c.tool)) {
            ADD_FAILURE() << c.tool << " is not installed (project.sh installs it)";
            continue;
        }
        TempDir dir;
        const std::string render =
            "cd " + ShellWord(dir.Path().string()) + " && " + Modhost() + " render " +
            ShellWord(dir.Write("patch.json", Patch()).string()) + " -q ";
        const auto file = Shell(dir, render + c.file);
        ASSERT_EQ(file.exit_code, 0) << file.err;
        const auto piped = Shell(dir, render + c.pipe);
        ASSERT_EQ(piped.exit_code, 0) << piped.err;
        ExpectSameFrames(dir.Path() / "piped.wav", dir.Path() / "file.wav");
    }
}

TEST(RenderPipes, PatchFromStdin) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const std::string in = "cd " + ShellWord(dir.Path().string()) + " && ";
    const auto file = Shell(dir, in + Modhost() + " render " + ShellWord(patch.string()) + " -q -o file.wav");
    ASSERT_EQ(file.exit_code, 0) << file.err;
    const auto piped = Shell(dir, in + "cat patch.json | " + Modhost() + " render - -q -o piped.wav");
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    ExpectSameFrames(dir.Path() / "piped.wav", dir.Path() / "file.wav");
    // Its errors name stdin, with the place in the text.
    const auto bad = Shell(dir, in + "echo '{\"duration\": }' | " + Modhost() + " check -");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err.rfind("modhost check: stdin:1:", 0), 0u) << bad.err;
}

// Floats and integers, on one channel and on more than two (where integers take the
// extensible format): sox reads each without a warning, libsndfile reads each exactly.
TEST(RenderPipes, WavFilesReadWithoutWarnings) {
    TempDir dir;
    const struct {
        const char* bits;
        const char* record;
        int format;
        float tolerance;
    } cases[] = {
        {"32", R"(["p.Level"])", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f},
        {"32", R"(["p.Level", "p.Level", "p.Level"])", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f},
        {"16", R"(["p.Level", "p.Level"])", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0f / 32768},
        {"24", R"(["p.Level"])", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1.0f / 8388608},
        {"16", R"(["p.Level", "p.Level", "p.Level"])", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1.0f / 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bits) + " " + c.record);
        std::string text = Patch();
        text.replace(text.find(R"(["p.Out", "p.Level"])"), 20, c.record);
        const auto patch = dir.Write("patch.json", text);
        const auto wav = dir.Path() / "out.wav";
        const auto run = RunCommand(dir, {MODHOST_BINARY, "render", patch.string(), "-q", "--bits", c.bits, "-o",
                                          wav.string(), "--csv", (dir.Path() / "out.csv").string()});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const render_test::Wav sound = ReadWav(wav);
        EXPECT_EQ(sound.info.format, c.format);
        ASSERT_EQ(sound.info.frames, 2000);
        // The ramp's level, in volts in the CSV, as the sound file's sample.
        std::istringstream csv(render_test::ReadText(dir.Path() / "out.csv"));
        std::string line;
        std::getline(csv, line);
        for (int64_t k = 0; std::getline(csv, line); ++k) {
            const double volts = std::strtod(line.c_str() + line.find(',') + 1, nullptr);
            ASSERT_NEAR(sound.frames[static_cast<size_t>(k * sound.info.channels)], volts / 10.0,
                        c.tolerance + 1e-7) << k;
        }
        if (Installed("sox")) {
            const auto sox = RunCommand(dir, {"sox", wav.string(), "-n", "stat"});
            EXPECT_EQ(sox.exit_code, 0);
            EXPECT_EQ(sox.err.find("WARN"), std::string::npos) << sox.err;
        }
    }
}

}  // namespace
