// The example patches render what they say they do: a few samples checked against the patch's story.
#include <gtest/gtest.h>

#include "host/module_folder.h"
#include "host/patch/file.h"
#include "host/render/render.h"
#include "tests/support/render_command.h"

namespace {

using render_test::ReadText;
using render_test::RunRender;
using render_test::TempDir;

bool ModulesBuilt() {
    for (const char* name : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"})
        if (!std::filesystem::exists(modhost::DefaultModuleDir() + "/" + name + ".so")) return false;
    return true;
}

modhost::Recording RenderExample(const char* name) {
    modhost::LoadedPatch loaded = modhost::LoadPatchFile(std::string(PATCHES_DIR) + "/" + name);
    loaded.Open();
    return modhost::Render(*loaded.patch, loaded.length);
}

// Rising edges of a channel: samples above 0 after one at or below it.
std::vector<int64_t> RisingEdges(const std::vector<float>& samples, int64_t from, int64_t to) {
    std::vector<int64_t> edges;
    for (int64_t k = std::max<int64_t>(from, 1); k < to; ++k)
        if (samples[k] > 0.0f && samples[k - 1] <= 0.0f) edges.push_back(k);
    return edges;
}

// A 2 Hz pulse syncs a saw, which restarts at -5 V on each rising edge of the pulse, except
// while HOLD (1.2 s to 1.6 s) keeps it where it was.
TEST(RenderExamplePatches, SyncAndHold) {
    if (!ModulesBuilt()) GTEST_SKIP() << "the module libraries are not built";
    const modhost::Recording r = RenderExample("sync_and_hold.json");
    ASSERT_EQ(r.Length(), 3 * 48000);
    const std::vector<float>& master = r.channels[0].samples;
    const std::vector<float>& slave = r.channels[1].samples;
    const std::vector<int64_t> edges = RisingEdges(master, 0, r.Length());
    EXPECT_EQ(edges, (std::vector<int64_t>{24000, 48000, 72000, 96000, 120000}));
    for (int64_t edge : edges) {
        SCOPED_TRACE(edge);
        if (edge >= 57600 && edge < 76800) continue;
        // The restart lands within one increment (4.7 Hz at 48 kHz) of the saw's bottom.
        EXPECT_NEAR(slave[edge], -0.5f, 4.7 / 48000 + 1e-6);
        EXPECT_GT(slave[edge - 1], slave[edge] + 0.1f);
    }
    const float held = slave[57600];
    for (int64_t k = 57600; k < 76800; ++k) ASSERT_EQ(slave[k], held) << k;
    EXPECT_NE(slave[76801], held);  // running again after HOLD goes OFF
}

// A triangle LFO whose period halves at 2 s cross-fades a 220 Hz sine and a 311 Hz saw.
TEST(RenderExamplePatches, Demo) {
    if (!ModulesBuilt()) GTEST_SKIP() << "the module libraries are not built";
    const modhost::Recording r = RenderExample("demo.json");
    ASSERT_EQ(r.Length(), 4 * 48000);
    const auto& pitch = r.channels[0].samples;
    const auto& lfo = r.channels[1].samples;
    const auto& sine = r.channels[2].samples;
    const auto& saw = r.channels[3].samples;
    const auto& out = r.channels[4].samples;
    // A period of 2 s, then 1 s, as Hz-mode pitch: 0.5 V, then 1 V.
    EXPECT_FLOAT_EQ(pitch[95999], 0.05f);
    EXPECT_FLOAT_EQ(pitch[96000], 0.1f);
    // The LFO peaks at 0.5 s and 1.5 s, then every second from 2.25 s.
    EXPECT_NEAR(lfo[24000], 0.5f, 1e-4);
    EXPECT_NEAR(lfo[72000], -0.5f, 1e-4);
    EXPECT_NEAR(lfo[108000], 0.5f, 1e-4);
    // 4 V and 4.5 V in Oct: 220 Hz and 311 Hz.
    EXPECT_EQ(RisingEdges(sine, 0, 48000).size(), 220u);
    int64_t saw_resets = 0;
    for (int64_t k = 1; k < 48000; ++k) saw_resets += saw[k] < saw[k - 1] - 0.5f;
    EXPECT_EQ(saw_resets, 311);
    // At the LFO's +5 V the mix passes the saw, at -5 V the sine, one sample late.
    EXPECT_NEAR(out[24000], saw[23999], 1e-4);
    EXPECT_NEAR(out[72000], sine[71999], 1e-4);
    EXPECT_EQ(out[0], 0.0f);
}

// Both render from the command line to a sound file and a plot.
TEST(RenderExamplePatches, RenderFromTheCommandLine) {
    if (!ModulesBuilt()) GTEST_SKIP() << "the module libraries are not built";
    for (const char* patch : {"demo.json", "sync_and_hold.json"}) {
        SCOPED_TRACE(patch);
        TempDir dir;
        const auto result =
            RunRender(dir, {std::string(PATCHES_DIR) + "/" + patch, "-o", (dir.Path() / "out.wav").string(), "--plot",
                            (dir.Path() / "out.png").string(), "--spectrogram"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(ReadText(dir.Path() / "out.png").substr(1, 3), "PNG");
    }
}

}  // namespace
