// The options that read a patch the same way for `render` and `check`: the patch file and
// the command line's overrides of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/patch/file.h"

namespace modhost::tool {

struct PatchOptions {
    std::string patch;
    std::vector<std::string> sets;
    std::string seconds;  // as written, so that messages quote it; empty: the patch's
    std::optional<double> rate;
    std::optional<int32_t> block;

    PatchOverrides Overrides() const;
};

void AddPatchOptions(CLI::App& command, PatchOptions& options);

}  // namespace modhost::tool
