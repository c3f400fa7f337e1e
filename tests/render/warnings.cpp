// A render that succeeds but records only silence or non-finite samples says so in one line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/render/signal_check.h"
#include "tests/support/render_command.h"

namespace {

using render_test::RunRender;
using render_test::TempDir;

TEST(RenderWarnings, SilentOscillatorWarnsAndStillSucceeds) {
    // The test loads the real module, so where it was not built the test is skipped and does not
    // fail.
    if (!std::filesystem::exists(std::string(MODHOST_MODULE_DIR) + "/mod_osc.so")) GTEST_SKIP() << "no mod_osc.so";
    TempDir dir;
    // The oscillator starts with Active OFF.
    const auto patch = dir.Write("patch.json", R"({"duration": "10ms", "modules": [{"module": "mod_osc"}],
                                                   "record": ["mod_osc.Mod.Out"]})");
    const auto wav = dir.Path() / "out.wav";
    const auto result = RunRender(dir, {patch.string(), "-o", wav.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The whole of stderr is compared, not searched, so any extra line fails the test as well.
    EXPECT_EQ(result.err, "modhost render: " + patch.string() +
                              ": warning: every recorded channel is silent (0 V throughout); is Active ON where a "
                              "module has it?\n");
    EXPECT_TRUE(std::filesystem::exists(wav));
}

// Two channels of two samples go straight into SignalCheck. One nonzero sample, the 0.5 in b, is
// enough for no warning. A non-finite sample takes precedence over silence: with zeros everywhere
// but one NaN, the text is about the NaN. Only channels holding such samples are named, each with
// its count, so {inf, -inf} gives "b (2)".
TEST(RenderWarnings, WhatTheChannelsHoldDecidesTheWarning) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::vector<float> a;
        std::vector<float> b;
        std::string warning;
    } cases[] = {
        {{0, 0}, {0, 0}, "every recorded channel is silent (0 V throughout); is Active ON where a module has it?"},
        {{0, 0}, {0, 0.5f}, ""},
        {{nan, 1}, {inf, -inf}, "samples that are not finite (NaN or infinite) in a (1), b (2)"},
        {{0, 0}, {0, nan}, "samples that are not finite (NaN or infinite) in b (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // Each case needs a check of its own, because samples add up over the Add calls.
        modhost::SignalCheck check({"a", "b"});
        check.Add(0, c.a.data(), 1);  // fed in pieces, as blocks come
        check.Add(0, c.a.data() + 1, 1);
        check.Add(1, c.b.data(), 2);
        EXPECT_EQ(check.Warning(), c.warning);
    }
}

}  // namespace
