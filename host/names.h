// Lists of names in the host's messages.
#pragma once

#include <string>
#include <vector>

namespace modhost {

// "a, b, c" for messages that list what would have been valid.
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace modhost
