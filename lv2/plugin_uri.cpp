// Plug-in URIs from module identifiers.
#include "lv2/plugin_uri.h"

#include <cctype>

namespace modhost::lv2 {

// Forms URIs by appending to a fixed namespace, escaping a byte as '%' and two upper-case hex
// digits: '+' (0x2B) gives "%2B".
std::string PluginUri(const std::string& unique_id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = kPluginNamespace;
    for (const char c : unique_id) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

// PluginUri escapes a ':' in an identifier as "%3A", so this suffix cannot collide with another
// module's URI.
std::string ChannelForChannelUri(const std::string& plugin_uri) { return plugin_uri + ":channel-for-channel"; }

}  // namespace modhost::lv2
