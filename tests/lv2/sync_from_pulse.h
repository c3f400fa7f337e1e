// One oscillator's Pulse on another's Sync: the patch modhost renders, and the settings an
// LV2 host gives the synced plug-in so that its Sync port carries the recorded Pulse.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lv2_test {

// The synced oscillator: Pulse at 3 V, Sync at High accuracy; the source: Pulse at 2.2 V.
// Records the source's output (the Sync line) and then the synced output.
inline nlohmann::json SyncFromPulsePatch(int rate, int block, long length) {
    const nlohmann::json pulse = {{"Waveform", "Pulse"}, {"Active", "ON"}};
    nlohmann::json source = pulse, synced = pulse;
    source["Pitch"] = "2.2V";
    synced["Pitch"] = "3V";
    return {{"sample_rate", rate},
            {"block_size", block},
            {"duration", length},
            {"modules", {{{"name", "source"}, {"module", "mod_osc"}, {"values", source}},
                         {{"name", "synced"}, {"module", "mod_osc"}, {"values", synced}}}},
            {"connections", {{{"from", "source.Mod.Out"}, {"to", "synced.Sync"}}}},
            {"record", {"source.Mod.Out", "synced.Mod.Out"}}};
}

// The synced plug-in's controls as `SYMBOL=VALUE`: Pulse (15), Pitch 3 V; every other at
// its default (Active ON, the accuracies High).
inline std::vector<std::pair<std::string, std::string>> SyncedControls() { return {{"Waveform", "15"}, {"Pitch_V", "3"}}; }

}  // namespace lv2_test
