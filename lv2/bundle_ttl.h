// The two Turtle files of a bundle: the manifest and the plug-in's description.
#pragma once

#include <string>
#include <vector>

#include "host/library.h"
#include "lv2/port_layout.h"

namespace modhost::lv2 {

// The plug-in's lv2:minorVersion and lv2:microVersion: the project's minor and patch numbers.
struct PluginVersion {
    int minor = 0;
    int micro = 0;
};

// Names the plug-in with its class (hosts list the class from the manifest), its binary and
// the file that describes it.
std::string ManifestTtl(const std::string& uri, const ModuleDescription& module, const std::string& binary_file,
                        const std::string& plugin_file);

// The plug-in in one of its forms: its class, names, paragraph, licence, maintainer and
// version, its features and options, one port per entry of the layout, and the groups of its
// audio ports. A plain form whose module has a channel-for-channel form too groups none of
// its audio ports, so that the hosts that run groups channel for channel take that form.
std::string PluginTtl(const std::string& uri, const ModuleDescription& module, const std::vector<Port>& ports,
                      PluginVersion version, PluginForm form = PluginForm::kPlain);

}  // namespace modhost::lv2
