// A patch of the real modules running their per-sample routines renders the same samples
// whatever the block size, up to the oscillator's own rounding: it wraps its phase once per
// process call, so longer calls carry a slightly less precise working phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/patch/file.h"
#include "tests/patch/fixture.h"

namespace {

using namespace patch_test;

// Every Pitch streams (ramps, and the converter fed a ramp), sync streams, a choice switches
// mid-render, the mixer runs under an LFO, the delay sits on the way out; both accuracies
// are High everywhere (their default).
constexpr const char* kPatch = R"json({
  "sample_rate": 48000,
  "duration": 24000,
  "modules": [
    {"name": "period", "module": "time_to_osc_pitch",
     "values": {"Pitch Mode": "Hz", "Time Mode": "(s)"}},
    {"name": "lfo", "module": "mod_osc",
     "values": {"Waveform": "Tri", "Pitch Volt Mode": "Hz", "Active": "ON"}},
    {"name": "lead", "module": "mod_osc",
     "values": {"Waveform": "Saw", "Active": "ON", "PitchMod Accuracy": "High", "Sync Accuracy": "High"}},
    {"name": "master", "module": "mod_osc", "values": {"Waveform": "Sine", "Active": "ON"}},
    {"name": "slave", "module": "mod_osc", "values": {"Waveform": "Pulse", "Active": "ON"}},
    {"name": "mix", "module": "x_mix", "values": {"Mix Mode": "Peak2"}},
    {"name": "delay", "module": "unit_delay", "values": {"Active": "ON"}}
  ],
  "connections": [
    {"from": "period.OSC PITCH", "to": "lfo.Pitch"},
    {"from": "master.Mod.Out", "to": "slave.Sync"},
    {"from": "lfo.Mod.Out", "to": ["mix.Mix +/-5", "slave.Phase:+/-10"]},
    {"from": "lead.Mod.Out", "to": "mix.Signal_A"},
    {"from": "slave.Mod.Out", "to": "mix.Signal_B"},
    {"from": "mix.Out", "to": "delay.Signal In"}
  ],
  "automation": [
    {"pin": "period.Time", "ramp": [0, 24000], "from": "0.25V", "to": "0.1V"},
    {"pin": "lead.Pitch", "ramp": [0, 24000], "from": "3V", "to": "4.5V"},
    {"pin": "master.Pitch", "ramp": [0, 24000], "from": "2V", "to": "2.5V"},
    {"pin": "slave.Pitch", "ramp": [0, 24000], "from": "3.3V", "to": "3.1V"},
    {"pin": "lead.Waveform", "at": 9001, "value": "Tri"}
  ],
  "record": ["lfo.Mod.Out", "lead.Mod.Out", "slave.Mod.Out", "mix.Out", "delay.Out"]
})json";

modhost::Recording RenderAt(int32_t block_size) {
    modhost::PatchOverrides overrides;
    overrides.block_size = block_size;
    modhost::LoadedPatch loaded = modhost::LoadPatchText(kPatch, "block-size patch", ".", overrides);
    return OpenAndRender(*loaded.patch, loaded.length);
}

TEST(PatchBlockSize, SameSamplesAtBlockSizes1And64And1000) {
    if (!HaveRealModules({"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"}))
        GTEST_SKIP() << "not every module is built";
    const modhost::Recording reference = RenderAt(64);
    for (int32_t block_size : {1, 1000}) {
        const modhost::Recording other = RenderAt(block_size);
        for (size_t c = 0; c < reference.channels.size(); ++c) {
            const auto& want = reference.channels[c].samples;
            const auto& got = other.channels[c].samples;
            ASSERT_EQ(got.size(), want.size());
            double worst = 0.0;
            for (size_t k = 0; k < want.size(); ++k) worst = std::max(worst, std::fabs(double(got[k]) - want[k]));
            EXPECT_LE(worst, 1e-5) << reference.channels[c].label << " at block size " << block_size;
        }
    }
    // The patch does something: every recorded channel moves.
    for (const modhost::Channel& channel : reference.channels) {
        const auto [low, high] = std::minmax_element(channel.samples.begin(), channel.samples.end());
        EXPECT_GT(*high - *low, 0.1f) << channel.label;
    }
}

}  // namespace
