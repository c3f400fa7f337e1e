// Counts in messages with their noun in the right number: "1 module", "5 modules".
#pragma once

#include <cstdint>
#include <string>

namespace modhost::tool {

// `noun` is the singular; the plural adds an "s", as every noun the messages count does.
inline std::string Counted(int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace modhost::tool
