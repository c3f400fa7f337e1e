// The two Turtle files of a bundle: the manifest and the plug-in's description.
#pragma once

#include <string>
#include <vector>

#include "host/library.h"
#include "lv2/port_layout.h"

namespace modhost::lv2 {

// Names the plug-in, its binary and the file that describes it.
std::string ManifestTtl(const std::string& uri, const std::string& binary_file, const std::string& plugin_file);

// The plug-in: doap:name and lv2:name from the module's name, rdfs:comment from its
// description, its features and options, and one port per entry of the layout.
std::string PluginTtl(const std::string& uri, const ModuleDescription& module, const std::vector<Port>& ports);

}  // namespace modhost::lv2
