// The Turtle of a bundle's factory presets: their manifest entries and their file.
#pragma once

#include <string>
#include <vector>

#include "lv2/factory_presets.h"
#include "lv2/port_layout.h"

namespace modhost::lv2 {

// One manifest entry per preset: a preset of the plug-in, described in `presets_file`.
// Empty without presets.
std::string PresetManifestEntries(const std::string& plugin_uri, const std::vector<FactoryPreset>& presets,
                                  const std::string& presets_file);

// Each preset with its label and a value for every control input of the layout.
std::string PresetsTtl(const std::string& plugin_uri, const std::vector<Port>& ports, const std::vector<FactoryPreset>& presets);

}  // namespace modhost::lv2
