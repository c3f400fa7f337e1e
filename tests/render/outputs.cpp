// What `modhost render` writes: sound files read back, the CSV's rows, the plot, the overrides.
#include <gtest/gtest.h>

#include "host/patch/file.h"
#include "host/render/render.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::ReadText;
using render_test::ReadWav;
using render_test::RunRender;
using render_test::TempDir;
using render_test::Wav;

// A clock source, a probe stamping its own input's automation, a ramp and a choice change.
std::string Patch() {
    return std::string(R"({
  "sample_rate": 8000,
  "block_size": 32,
  "duration": "50ms",
  "modules": [
    {"name": "clock", "path": ")") + PATCH_PROBE_PATH + R"(", "values": {"In": "2.5V"}},
    {"name": "stamp", "path": ")" + PATCH_PROBE_PATH + R"(", "values": {"Mode": "Stamp"}}
  ],
  "connections": [{"from": "clock.Level", "to": "stamp.In"}],
  "automation": [
    {"pin": "clock.In", "ramp": ["10ms", "20ms"], "from": 0, "to": "-5V"},
    {"pin": "clock.Mode", "at": 300, "value": "Calls"}
  ],
  "record": ["clock.Out", "clock.Level", "stamp.Out"]
})";
}

modhost::Recording RenderInProcess(const std::string& patch_path) {
    modhost::LoadedPatch loaded = modhost::LoadPatchFile(patch_path);
    loaded.Open();
    return modhost::Render(*loaded.patch, loaded.length);
}

TEST(RenderOutputs, WavReadBackHoldsTheRenderedSamples) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const auto wav_path = dir.Path() / "out.wav";
    const auto png_path = dir.Path() / "out.png";
    const auto result = RunRender(dir, {patch.string(), "-o", wav_path.string(), "--plot", png_path.string(),
                                        "--plot-window", "10ms:30ms"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");  // not a terminal: no progress bar

    const modhost::Recording expected = RenderInProcess(patch.string());
    ASSERT_EQ(expected.Length(), 400);
    const Wav wav = ReadWav(wav_path);
    EXPECT_EQ(wav.info.samplerate, 8000);
    EXPECT_EQ(wav.info.channels, 3);
    // Small enough to be a plain RIFF WAV file.
    EXPECT_EQ(ReadText(wav_path).substr(0, 4), "RIFF");
    EXPECT_EQ(wav.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    ASSERT_EQ(wav.info.frames, 400);
    for (int64_t k = 0; k < 400; ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(wav.frames[k * 3 + c], expected.channels[c].samples[k]) << k << "," << c;
    // The ramp and the choice change really are in there.
    EXPECT_EQ(expected.channels[1].samples[120], static_cast<float>(-0.5 * 40 / 80.0));
    EXPECT_EQ(expected.channels[0].samples[300], 1.0f);

    const std::string png = ReadText(png_path);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_NE(result.out.find(wav_path.string() + ": 400 samples at 8000 Hz; 1 clock.Out, 2 clock.Level"),
              std::string::npos)
        << result.out;
    // The plot's line counts its window, not the whole render.
    EXPECT_NE(result.out.find(png_path.string() + ": 160 samples (0.01s to 0.03s)"), std::string::npos) << result.out;
}

// Each row k holds k / rate and the recorded samples, in texts that read back exactly: at a
// rate of 3 Hz no short decimal is the time, and a fixed precision would round it.
TEST(RenderOutputs, CsvRowsHoldTimeAndSamplesExactly) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", std::string(R"({"sample_rate": 3, "block_size": 7, "duration": 2000,
  "modules": [{"name": "clock", "path": ")") + PATCH_PROBE_PATH + R"(", "values": {"In": "-1.234567V"}}],
  "automation": [{"pin": "clock.In", "ramp": [100, 1900], "to": "3.3V"}],
  "record": ["clock.Out", "clock.Level"]})");
    const auto csv_path = dir.Path() / "out.csv";
    const auto result = RunRender(dir, {patch.string(), "--csv", csv_path.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const modhost::Recording expected = RenderInProcess(patch.string());

    std::istringstream csv(ReadText(csv_path));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, R"x(time_s,"clock.Out (V)","clock.Level (V)")x");
    int64_t k = 0;
    for (; std::getline(csv, line); ++k) {
        ASSERT_LT(k, expected.Length());
        char* end = nullptr;
        const char* text = line.c_str();
        ASSERT_EQ(std::strtod(text, &end), static_cast<double>(k) / 3.0) << line;
        for (const modhost::Channel& channel : expected.channels) {
            ASSERT_EQ(*end, ',') << line;
            // Volts: read back and divided by 10 they are the sample again.
            ASSERT_EQ(static_cast<float>(std::strtod(end + 1, &end) / 10.0), channel.samples[k]) << line;
        }
        ASSERT_EQ(*end, '\0') << line;
    }
    EXPECT_EQ(k, 2000);
}

struct FormatCase {
    const char* file;
    std::vector<std::string> bits;
    int container;
    int sample_type;
    float tolerance;  // against the rendered float
};

TEST(RenderOutputs, FormatFollowsTheExtensionAndBits) {
    const std::vector<FormatCase> cases = {
        // Floats in the plain float format; integers on three channels in the extensible one.
        {"out.wav", {}, SF_FORMAT_WAV, SF_FORMAT_FLOAT, 0.0f},
        {"out.WAV", {"--bits", "16"}, SF_FORMAT_WAVEX, SF_FORMAT_PCM_16, 1.0f / 32768},
        {"out.wav", {"--bits", "24"}, SF_FORMAT_WAVEX, SF_FORMAT_PCM_24, 1.0f / 8388608},
        {"out.sound", {"-t", "flac"}, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, 1.0f / 8388608},
        {"out.wav", {"--type", "au"}, SF_FORMAT_AU, SF_FORMAT_FLOAT, 0.0f},
        {"out.flac", {}, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, 1.0f / 8388608},
        {"out.flac", {"--bits", "16"}, SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 1.0f / 32768},
        {"out.aiff", {}, SF_FORMAT_AIFF, SF_FORMAT_FLOAT, 0.0f},
        {"out.w64", {}, SF_FORMAT_W64, SF_FORMAT_FLOAT, 0.0f},
    };
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const modhost::Recording expected = RenderInProcess(patch.string());
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.bits.empty() ? "" : " " + c.bits[1]));
        const auto path = dir.Path() / c.file;
        std::vector<std::string> args{patch.string(), "-o", path.string(), "-q"};
        args.insert(args.end(), c.bits.begin(), c.bits.end());
        const auto result = RunRender(dir, args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "");  // -q
        const Wav sound = ReadWav(path);
        EXPECT_EQ(sound.info.format & SF_FORMAT_TYPEMASK, c.container) << std::hex << sound.info.format;
        EXPECT_EQ(sound.info.format & SF_FORMAT_SUBMASK, c.sample_type);
        ASSERT_EQ(sound.info.frames, 400);
        // clock.Level stays within full scale, so no sample type clips it.
        for (int64_t k = 0; k < 400; ++k)
            ASSERT_NEAR(sound.frames[k * 3 + 1], expected.channels[1].samples[k], c.tolerance) << k;
        std::filesystem::remove(path);
    }
}

// Windows in every time syntax, clock times with their colons among them.
TEST(RenderOutputs, PlotWindowInEveryTimeSyntax) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const struct {
        const char* window;
        const char* summary;
    } cases[] = {
        {"1:00:1:30", "3000 samples (60s to 90s)"}, {"1s:1:30", "8900 samples (1s to 90s)"},
        {"1:30:", "3000 samples (90s to 120s)"},   {":0:00:02", "200 samples (0s to 2s)"},
        {"0:4800", "4800 samples (0s to 48s)"},    {"500ms:1 s", "50 samples (0.5s to 1s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const auto result = RunRender(dir, {patch.string(), "--plot", (dir.Path() / "out.png").string(), "--seconds",
                                            "2min", "--rate", "0.1k", "--plot-window", c.window});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.out.find(std::string(": ") + c.summary + " at 100 Hz"), std::string::npos) << result.out;
    }
}

// -S draws the bar into a file as on a terminal; -V says first what is rendered and how.
TEST(RenderOutputs, ShowProgressAndVerbose) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const auto wav = dir.Path() / "out.wav";
    const auto shown = RunRender(dir, {patch.string(), "-o", wav.string(), "-S"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_NE(shown.err.find("rendering and writing ["), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("100%"), std::string::npos) << shown.err;
    const auto verbose = RunRender(dir, {patch.string(), "-o", wav.string(), "--csv",
                                         (dir.Path() / "out.csv").string(), "-V", "--bits", "16"});
    ASSERT_EQ(verbose.exit_code, 0) << verbose.err;
    for (const std::string& line : std::vector<std::string>{": 2 modules, 400 samples (0.05 s) at 8000 Hz in blocks of 32, 3 recorded pins\n",
                                   "modhost render: -o " + wav.string() + ": WAV, 16-bit, 3 channels\n",
                                   ": CSV, time in seconds, volts\n"})
        EXPECT_NE(verbose.err.find(line), std::string::npos) << verbose.err;
    // Without -S nor a terminal, no bar.
    EXPECT_EQ(verbose.err.find("rendering and writing"), std::string::npos) << verbose.err;
}

TEST(RenderOutputs, CommandLineOverridesThePatch) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const auto wav_path = dir.Path() / "out.wav";
    const auto result = RunRender(dir, {patch.string(), "-o", wav_path.string(), "--rate", "16000", "--seconds",
                                        "0.5", "--block", "7", "--set", "stamp.Mode=Clock", "--set", "clock.Mode=2"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const Wav wav = ReadWav(wav_path);
    EXPECT_EQ(wav.info.samplerate, 16000);
    ASSERT_EQ(wav.info.frames, 8000);
    // clock counts calls (blocks of 7) from the start; stamp now shows the clock.
    EXPECT_EQ(wav.frames[6 * 3 + 0], 1.0f);
    EXPECT_EQ(wav.frames[7 * 3 + 0], 2.0f);
    EXPECT_EQ(wav.frames[5000 * 3 + 2], 5000.0f);
}

// --null renders the whole patch and writes nothing at all.
TEST(RenderOutputs, NullWritesNothing) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const auto result = RunRender(dir, {patch.string(), "--null"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.rfind("--null: 400 samples at 8000 Hz", 0), 0u) << result.out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "patch.json" || name == "stdout.txt" || name == "stderr.txt") << name;
    }
}

// When one output fails after the render, the others are still written and the message says which.
TEST(RenderOutputs, OneFailingOutputLeavesTheOthersWritten) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    std::filesystem::create_directory(dir.Path() / "bin");
    const auto gnuplot = dir.Write("bin/gnuplot", "#!/bin/sh\necho 'line 3: no such terminal' >&2\nexit 1\n");
    std::filesystem::permissions(gnuplot, std::filesystem::perms::owner_all);
    const auto wav = dir.Path() / "out.wav", csv = dir.Path() / "out.csv", png = dir.Path() / "out.png";
    const auto result =
        RunRender(dir, {patch.string(), "-o", wav.string(), "--plot", png.string(), "--csv", csv.string()},
                  "PATH=" + (dir.Path() / "bin").string());
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.err, "modhost render: " + png.string() + ": not written: gnuplot failed: line 3: no such terminal\n");
    EXPECT_EQ(ReadWav(wav).info.frames, 400);
    EXPECT_EQ(std::count_if(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(csv)),
                            std::istreambuf_iterator<char>(), [](char c) { return c == '\n'; }),
              401);
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_NE(result.out.find(wav.string() + ": 400 samples"), std::string::npos) << result.out;
}


// One of a thing is said in the singular: "1 module", "1 sample", "1 channel".
TEST(RenderOutputs, CountsOfOneInTheSingular) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", std::string(R"({"sample_rate": 8000, "duration": 1,
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"("}], "record": ["p.Level"]})");
    const auto wav = dir.Path() / "out.wav";
    const auto run = RunRender(dir, {patch.string(), "-o", wav.string(), "-V"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find(": 1 module, 1 sample (0.000125 s) at 8000 Hz in blocks of 1024, 1 recorded pin\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(": WAV, 32-bit float, 1 channel\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, wav.string() + ": 1 sample at 8000 Hz; 1 p.Level\n");
}

}  // namespace
