// The presets each of this project's plug-ins ships: its common uses, by name and values.
#pragma once

#include <string>
#include <vector>

#include "lv2/port_layout.h"

namespace modhost::lv2 {

// A pin and what the preset sets it to: volts for a signal input's control, a choice index
// for a choice.
struct PresetValue {
    std::string pin;
    double value = 0.0;
};

struct FactoryPreset {
    std::string slug;   // the end of its URI: letters, digits and '_'
    std::string label;  // what a host lists
    std::vector<PresetValue> values;  // the pins it sets; every other control is at its default
};

// The presets of the module with that identifier; none for any other module.
const std::vector<FactoryPreset>& FactoryPresets(const std::string& unique_id);

// The preset's URI: the plug-in's, then "#preset_" and its slug.
std::string PresetUri(const std::string& plugin_uri, const FactoryPreset& preset);

// Every control input of the layout (volt controls and choices, spare outputs aside) with the
// value the preset gives it: its own, or the port's default (Active ON).
std::vector<std::pair<const Port*, double>> PresetPortValues(const std::vector<Port>& ports, const FactoryPreset& preset);

}  // namespace modhost::lv2
