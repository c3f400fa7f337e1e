// The URI under which a bridged module is known to LV2 hosts.
#pragma once

#include <string>

namespace modhost::lv2 {

// Every plug-in of this project lives under this namespace.
inline constexpr const char* kPluginNamespace = "urn:modsynth-modules:lv2:";

// The namespace followed by the module's unique identifier, percent-encoded where a byte is
// not an unreserved URI character; stable as long as the module keeps its identifier.
std::string PluginUri(const std::string& unique_id);

// The URI of the channel-for-channel form: the plug-in's followed by ":channel-for-channel".
std::string ChannelForChannelUri(const std::string& plugin_uri);

}  // namespace modhost::lv2
