// The streaming sound writer: blocks gathered into larger writes come back as rendered,
// and a device that takes nothing fails the render.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <array>
#include <string>
#include <vector>

#include "host/render/sound.h"
#include "host/render/target.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::TempDir;

// 20,000 frames of two channels in blocks of 1000: more than one of the writer's own writes,
// with a part left over at the end; every sample read back has the bits it was written with.
TEST(SoundWriter, BlocksReadBackAsWritten) {
    constexpr int32_t kBlock = 1000;
    constexpr int32_t kFrames = 20000;
    TempDir dir;
    const std::string path = (dir.Path() / "out.wav").string();
    {
        modhost::OutputTarget target(path);
        target.Open();
        const int format = modhost::ChooseSoundFormat(target, 32);
        modhost::SoundWriter writer(target, format, 48000.0, 2, kBlock, kFrames);
        std::vector<float> left(kBlock), right(kBlock);
        for (int32_t start = 0; start < kFrames; start += kBlock) {
            for (int32_t k = 0; k < kBlock; ++k) {
                left[k] = static_cast<float>(start + k) / kFrames;
                right[k] = -0.5f * left[k] - 1e-7f;
            }
            const std::array<const float*, 2> channels{left.data(), right.data()};
            writer.Write(channels, kBlock);
        }
        writer.Finish();
        target.Commit();
    }
    const render_test::Wav wav = render_test::ReadWav(path);
    ASSERT_EQ(wav.info.channels, 2);
    ASSERT_EQ(wav.info.frames, kFrames);
    ASSERT_EQ(wav.frames.size(), 2u * kFrames);
    for (int32_t k = 0; k < kFrames; ++k) {
        const float left = static_cast<float>(k) / kFrames;
        ASSERT_EQ(wav.frames[2 * k], left) << "frame " << k;
        ASSERT_EQ(wav.frames[2 * k + 1], -0.5f * left - 1e-7f) << "frame " << k;
    }
}

// /dev/full takes no byte: the render says it cannot write there and ends with 1.
TEST(SoundWriter, ADeviceThatTakesNothingFailsTheRender) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", std::string(R"({"sample_rate": 48000, "duration": "2s",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"("}], "record": ["p.Out"]})");
    const render_test::RunResult result = render_test::RunRender(dir, {patch.string(), "-o", "/dev/full"});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_NE(result.err.find("cannot write /dev/full"), std::string::npos) << result.err;
}

}  // namespace
