// An input the patch leaves alone runs at the module's default, written in volts: the
// oscillator's Pitch default of 5 V is 440 Hz in Oct. A bare number in a patch is volts too.
#include <gtest/gtest.h>

#include "host/patch/file.h"
#include "tests/patch/fixture.h"

namespace {

using namespace patch_test;

// Cycles of a saw in one second: it falls back once per cycle.
int SawCycles(const std::string& pitch_value) {
    const std::string values = R"("Active": "ON", "Waveform": "Saw")" +
                               (pitch_value.empty() ? "" : R"(, "Pitch": )" + pitch_value);
    const std::string patch = R"({"sample_rate": 48000, "duration": "1s",
        "modules": [{"name": "osc", "module": "mod_osc", "values": {)" + values + R"(}}],
        "record": ["osc.Mod.Out"]})";
    modhost::PatchOverrides overrides;
    overrides.module_dir = MODHOST_MODULE_DIR;
    modhost::LoadedPatch loaded = modhost::LoadPatchText(patch, "default patch", ".", overrides);
    const modhost::Recording r = OpenAndRender(*loaded.patch, loaded.length);
    const std::vector<float>& out = r.channels[0].samples;
    int falls = 0;
    for (size_t k = 1; k < out.size(); ++k)
        if (out[k] < out[k - 1] - 0.5f) ++falls;
    return falls;
}

TEST(PatchDefaults, UnsetPitchRunsAt440HzAsDoFiveVoltsWrittenAnyWay) {
    if (!HaveRealModules({"mod_osc"})) GTEST_SKIP() << "mod_osc.so is not built";
    for (const std::string value : {"", "5", "5.0", "\"5V\"", "\"5000mV\"", "\"5\""}) {
        SCOPED_TRACE(value.empty() ? "unset" : value);
        EXPECT_NEAR(SawCycles(value), 440, 1);
    }
    EXPECT_NEAR(SawCycles("4"), 220, 1);  // an octave a volt
}

}  // namespace
