// What `modhost render` writes: the WAV read back, the CSV, the plot, the overrides, the demo.
#include <gtest/gtest.h>

#include "host/patch_file.h"
#include "host/render.h"
#include "tests/render_command.h"
#include "tests/wav_file.h"

namespace {

using render_test::ReadText;
using render_test::ReadWav;
using render_test::RunRender;
using render_test::TempDir;
using render_test::Wav;

// A clock source, a probe stamping its own input's automation, a ramp and a choice change.
std::string Patch() {
    // At 8000 Hz the 50 ms make 400 samples, and the ramp from 10 ms to 20 ms covers samples 80 to
    // 160. The bare 300 of the choice change is a sample index, and it falls inside the block of
    // 32 that starts at 288. Both modules load the same probe library and differ only in name and
    // values.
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

TEST(RenderOutputs, WavReadBackHoldsTheRenderedSamples) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const auto wav_path = dir.Path() / "out.wav";
    const auto csv_path = dir.Path() / "out.csv";
    const auto png_path = dir.Path() / "out.png";
    const auto result = RunRender(dir, {patch.string(), "-o", wav_path.string(), "--csv", csv_path.string(),
                                        "--plot", png_path.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");  // not a terminal: no progress bar

    // The same patch is rendered again inside the test process, so the file can be compared with
    // samples that never went through a writer.
    modhost::LoadedPatch loaded = modhost::LoadPatchFile(patch.string());
    loaded.patch->Open();
    const modhost::Recording expected = modhost::Render(*loaded.patch, loaded.length);
    // The loops and indexes below rely on this length, so a mismatch ends the test here.
    ASSERT_EQ(expected.Length(), 400);

    const Wav wav = ReadWav(wav_path);
    EXPECT_EQ(wav.info.samplerate, 8000);
    EXPECT_EQ(wav.info.channels, 3);
    // The default format is 32-bit float, which is why the samples below can be compared for
    // equality without a tolerance.
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(wav.info.frames, 400);
    for (int64_t k = 0; k < 400; ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(wav.frames[k * 3 + c], expected.channels[c].samples[k]) << k << "," << c;
    // The ramp and the choice change really are in there.
    EXPECT_EQ(expected.channels[1].samples[120], static_cast<float>(-0.5 * 40 / 80.0));
    // The call count starts at 1 on the very sample of the change. In the ramp check above, sample
    // 120 is 40 of 80 samples in, so -5 V is half reached: -2.5 V, stored as -0.25 at 10 V to 1.0.
    EXPECT_EQ(expected.channels[0].samples[300], 1.0f);

    const std::string csv = ReadText(csv_path);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "time_s,\"clock.Out\",\"clock.Level\",\"stamp.Out\"");
    // One header line and 400 rows.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 401);

    const std::string png = ReadText(png_path);
    ASSERT_GE(png.size(), 8u);
    // A PNG file starts with a byte that is not text, so the letters are at offsets 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The summary goes to stdout and numbers the channels from 1.
    EXPECT_NE(result.out.find(wav_path.string() + ": 400 samples at 8000 Hz; 1 clock.Out, 2 clock.Level"),
              std::string::npos)
        << result.out;
}

TEST(RenderOutputs, CommandLineOverridesThePatch) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const auto wav_path = dir.Path() / "out.wav";
    // Half a second at 16000 Hz gives the 8000 frames expected below, in place of the patch's 400.
    // The two --set options name a choice once by its label and once by its number.
    const auto result = RunRender(dir, {patch.string(), "-o", wav_path.string(), "--rate", "16000", "--seconds",
                                        "0.5", "--block", "7", "--set", "stamp.Mode=Clock", "--set", "clock.Mode=2"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const Wav wav = ReadWav(wav_path);
    EXPECT_EQ(wav.info.samplerate, 16000);
    ASSERT_EQ(wav.info.frames, 8000);
    // clock counts calls (blocks of 7) from the start; stamp now shows the clock.
    EXPECT_EQ(wav.frames[6 * 3 + 0], 1.0f);
    // Frames 0 to 6 belong to the first call and frame 7 opens the second, so the step from 1 to 2
    // shows that --block 7 took effect.
    EXPECT_EQ(wav.frames[7 * 3 + 0], 2.0f);
    // Channel 2 is stamp.Out, which reads the sample's own index here; a float holds 5000 exactly.
    EXPECT_EQ(wav.frames[5000 * 3 + 2], 5000.0f);
}

TEST(RenderOutputs, DemoPatchRenders) {
    for (const char* name : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"})
        if (!std::filesystem::exists(std::string(MODHOST_MODULE_DIR) + "/" + name + ".so"))
            GTEST_SKIP() << name << " is not built";
    // Each patch gets its own folder, so a file left by the first cannot satisfy the checks on the
    // second.
    for (const char* patch : {"demo.json", "sync_and_hold.json"}) {
        SCOPED_TRACE(patch);
        TempDir dir;
        const auto wav_path = dir.Path() / "out.wav";
        const auto png_path = dir.Path() / "out.png";
        const auto result = RunRender(dir, {std::string(PATCHES_DIR) + "/" + patch, "-o", wav_path.string(),
                                            "--plot", png_path.string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const Wav wav = ReadWav(wav_path);
        EXPECT_GT(wav.info.frames, 0);
        EXPECT_TRUE(std::filesystem::exists(png_path));
    }
}

}  // namespace
