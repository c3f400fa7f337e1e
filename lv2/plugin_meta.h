// What a host's plug-in list shows of a bridged module beyond its pins: a class, a readable
// name, a paragraph, and which choices are set-up rather than performance controls.
#pragma once

#include <set>
#include <string>

#include "host/library.h"

namespace modhost::lv2 {

// The people who answer for the plug-ins, and the licence they come under (LICENSE).
inline constexpr const char* kMaintainer = "The modsynth-modules developers";
inline constexpr const char* kLicenseUri = "http://opensource.org/licenses/MIT";

struct PluginMeta {
    std::string plugin_class;  // an lv2core class, as a prefixed name ("lv2:MixerPlugin")
    std::string name;          // "Modulation Oscillator (ZR_Mod_Osc)"
    std::string comment;       // one paragraph
    std::set<std::string> setup_choices;  // pin names of choices hosts should not automate
};

// This project's modules by their identifier; any other module is a utility named and
// described by its own texts (the description's first line).
PluginMeta MetaFor(const ModuleDescription& module);

}  // namespace modhost::lv2
