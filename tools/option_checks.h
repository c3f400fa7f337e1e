// Checks of option values whose failures read as modhost's own messages: the parser's
// word ranges in 300 digits or echo the bad value alone.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace modhost::tool {

// A finite number (a whole one that fits 32 bits when `whole`); "expected EXPECTED, not ..." otherwise.
CLI::Validator NumberCheck(const std::string& expected, bool whole);

// One of the given words; "expected a, b or c, not ..." otherwise.
CLI::Validator OneOfCheck(const std::vector<std::string>& words);

}  // namespace modhost::tool
