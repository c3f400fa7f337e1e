// Escaping module texts for Turtle files.
#include "lv2/turtle.h"

#include <cstdio>

namespace modhost::lv2 {

// Builds the literal in one pass between two quotes: five characters get short escapes, other
// printable ASCII is copied, and the rest becomes numeric escapes.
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

}  // namespace modhost::lv2
