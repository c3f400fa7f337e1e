// Checks of option values whose failures read as modhost's own messages: the parser's
// word ranges in 300 digits or echo the bad value alone.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace modhost::tool {

enum class NumberKind {
    kAny,       // any finite number
    kWhole,     // a whole number that fits 32 bits
    kPositive,  // a finite number above 0
};

// A number of that kind; "expected EXPECTED, not ..." otherwise.
CLI::Validator NumberCheck(const std::string& expected, NumberKind kind);

// A time as --seconds takes it (a bare number is seconds); its length is checked with the
// patch's rate later.
CLI::Validator TimeCheck();

// A sample rate with or without its unit; the text is replaced by the number of Hz.
CLI::Validator RateCheck();

// The text in lower case, for words taken in any case ("WAV" as "wav").
CLI::Validator LowerCase();

// One of the given words; "expected a, b or c, not ..." otherwise.
CLI::Validator OneOfCheck(const std::vector<std::string>& words);

}  // namespace modhost::tool
