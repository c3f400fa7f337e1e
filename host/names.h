// Lists of names in the host's messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modhost {

// "a, b, c" for messages that list what would have been valid.
std::string JoinNames(const std::vector<std::string>& names);

// A count with its noun in the right number, "1 module", "5 modules": `noun` is the singular,
// and the plural adds an "s", as every noun the messages count does.
inline std::string Counted(int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace modhost
