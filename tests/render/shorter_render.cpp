// --seconds shorter than the patch renders that long, as `ffmpeg -t` or sox's trim would:
// the first samples of the whole render, with the changes past the end left out and a ramp
// the end cuts still on its slope.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::ReadWav;
using render_test::RunRender;
using render_test::TempDir;

// Level copies In: a set at 100 ms, a ramp from 200 ms to 600 ms, a set at 700 ms and a ramp
// starting at 800 ms, in a patch of one second.
std::string Patch() {
    return std::string(R"({"sample_rate": 1000, "block_size": 16, "duration": "1s",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"("}],
  "automation": [{"pin": "p.In", "at": "100ms", "value": "1V"},
                 {"pin": "p.In", "ramp": ["200ms", "600ms"], "to": "5V"},
                 {"pin": "p.In", "at": "700ms", "value": "-1V"},
                 {"pin": "p.In", "ramp": ["800ms", "900ms"], "to": "2V"}],
  "record": ["p.Level"]})";
}

TEST(RenderShorter, GivesTheFirstSamplesOfTheWholeRender) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", Patch());
    const auto whole = RunRender(dir, {patch.string(), "-q", "-o", (dir.Path() / "whole.wav").string()});
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    const render_test::Wav all = ReadWav(dir.Path() / "whole.wav");
    const struct {
        const char* seconds;
        int64_t frames;
        const char* note;  // what -V says of the changes, empty: nothing
    } cases[] = {
        {"0.4", 400, "2 timed changes past the end left out, 1 ramp cut at the end"},
        {"750ms", 750, "1 timed change past the end left out, 0 ramps cut at the end"},
        {"1s", 1000, ""},
        {"2s", 2000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto result =
            RunRender(dir, {patch.string(), "-V", "--seconds", c.seconds, "-o", (dir.Path() / "short.wav").string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        if (*c.note == '\0')
            EXPECT_EQ(result.err.find("left out"), std::string::npos) << result.err;
        else
            EXPECT_NE(result.err.find(std::string("--seconds ") + c.seconds + ": shorter than the patch; " + c.note),
                      std::string::npos)
                << result.err;
        const render_test::Wav part = ReadWav(dir.Path() / "short.wav");
        ASSERT_EQ(part.info.frames, c.frames);
        for (int64_t k = 0; k < std::min<int64_t>(c.frames, all.info.frames); ++k)
            ASSERT_EQ(part.frames[static_cast<size_t>(k)], all.frames[static_cast<size_t>(k)]) << k;
    }
}

}  // namespace
