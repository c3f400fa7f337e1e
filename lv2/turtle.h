// Texts and numbers of the module written as Turtle literals.
#pragma once

#include <string>
#include <string_view>

namespace modhost::lv2 {

// A quoted Turtle literal. The module's texts are 8-bit: bytes above 0x7F are read as
// Latin-1 and written, like control characters, as \u escapes, so the file is always
// valid UTF-8 whatever the module's texts hold.
std::string TurtleString(std::string_view text);

// A Turtle decimal or double, as few digits as keep a float exact: "5.0", "-0.25", "1e+30".
std::string TurtleNumber(double value);

}  // namespace modhost::lv2
