// Where in a patch's text an entry lies, found from the entry's path as messages write it
// ("automation[2].at", "modules[0].values.\"Pitch\"", "the top level"), so that every
// message can point at a line and a column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace modhost {

// The offset where the value at `path` starts in the JSON `text` (already known to be
// well-formed), or none when no value has that path. Reads the text only as far as it must.
std::optional<size_t> FindEntry(std::string_view text, std::string_view path);

// The offset of the opening quote of the key whose value lies at `path` (a member of an
// object), or none when there is no such member.
std::optional<size_t> FindKey(std::string_view text, std::string_view path);

// "LINE:COLUMN" of a character offset, both counted from 1.
std::string LineAndColumn(std::string_view text, size_t offset);

}  // namespace modhost
