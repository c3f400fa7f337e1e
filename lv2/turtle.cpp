// Escaping module texts and writing numbers for Turtle files.
#include "lv2/turtle.h"

#include <cstdio>

namespace modhost::lv2 {

// Turns module texts and numbers into Turtle literals.
std::string TurtleString(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': literal += "\\\""; break;
            case '\\': literal += "\\\\"; break;
            case '\n': literal += "\\n"; break;
            case '\r': literal += "\\r"; break;
            case '\t': literal += "\\t"; break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                    literal += escape;
                } else {
                    literal += c;
                }
        }
    }
    return literal + "\"";
}

std::string TurtleNumber(double value) {
    char text[40];
    // Nine significant digits tell any two floats apart.
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string number = text;
    // A whole number such as 5 prints as "5", which Turtle reads as an integer; the suffix makes
    // it the decimal "5.0".
    if (number.find_first_of(".e") == std::string::npos) number += ".0";
    return number;
}

}  // namespace modhost::lv2
