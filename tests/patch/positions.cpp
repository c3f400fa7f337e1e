// Entries found by the paths messages name them by, at their line and column.
#include <gtest/gtest.h>

#include "host/patch/positions.h"

namespace {

const std::string kText = R"({
  "duration": "1s",
  "modules": [
    {"name": "a", "values": {"Pitch": "2V", "a.b": [1, {"x": "]"}]}},
    {"name": "b\"c", "values": {"Mode": "Saw"}}
  ],
  "connections": [{"from": "a.Out", "to": ["b.In", "c.In"]}],
  "modules2": {"modules": 1}
})";

std::string Place(const std::string& path) {
    const std::optional<size_t> at = modhost::FindEntry(kText, path);
    return at ? modhost::LineAndColumn(kText, *at) : "none";
}

TEST(PatchPositions, PathsAsMessagesWriteThem) {
    const struct {
        const char* path;
        const char* place;
    } cases[] = {
        {"the top level", "1:1"},
        {"duration", "2:15"},
        {"modules", "3:14"},
        {"modules[0]", "4:5"},
        {"modules[0].name", "4:14"},
        {"modules[0].values.\"Pitch\"", "4:39"},
        {"modules[0].values.Pitch", "4:39"},
        // A key with a dot in it, after an array holding a bracket in a string.
        {"modules[0].values.\"a.b\"", "4:52"},
        {"modules[1].values.\"Mode\"", "5:41"},
        {"modules[1].name", "5:14"},
        {"connections[0].to[1]", "7:52"},
        {"connections[0], connections[1]", "none"},
        {"modules[2]", "none"},
        {"modules2.modules", "8:27"},
        {"record", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(Place(c.path), c.place) << c.path;
}

}  // namespace
