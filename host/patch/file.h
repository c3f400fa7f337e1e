// Patch files (JSON) turned into a ready patch, with the command line's overrides applied.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/patch/patch.h"

namespace modhost {

// What the command line may change in a patch file.
struct PatchOverrides {
    std::optional<std::string> duration;  // a time: "4s", "200ms" or samples
    std::optional<double> sample_rate;
    std::optional<int32_t> block_size;
    std::vector<std::string> sets;        // "module.pin=value", applied after the file's values
    std::string module_dir;               // empty: DefaultModuleDir()
};

struct LoadedPatch {
    std::unique_ptr<Patch> patch;
    int64_t length = 0;  // samples to render
    std::string origin;  // the file, as messages name it
    std::string text;    // the file's text, where Open's messages find their line and column
    std::string comment;                // the patch's top-level comment, if any
    std::vector<int64_t> change_times;  // every automation time: sets, ramp starts and ends
    // What a --seconds shorter than the patch left out: changes and ramps that start at or
    // after the end, and ramps the end cuts (they keep their slope up to it).
    int dropped_changes = 0;
    int cut_ramps = 0;

    // Opens the patch; what only opening finds (a cycle, a connected input that is also
    // set or automated, overlapping changes) is a PatchError naming the file and the entry.
    void Open();
};

// Larger patch files are refused rather than read: no patch comes near this.
constexpr int64_t kMaxPatchFileSize = 64 << 20;

// Reads, checks and builds a patch (not yet opened). A change past the patch's own duration
// is an error; past a shorter duration the overrides give, it is left out. The path must name a regular file of
// at most kMaxPatchFileSize bytes, or be "-": stdin, read to its end and named "stdin". Every problem is a PatchError whose
// text starts with the file name and says where in the file it lies.
LoadedPatch LoadPatchFile(const std::string& path, const PatchOverrides& overrides = {});

// The same for a patch held in memory; `origin` names it in messages and relative library
// paths are taken from `base_dir`.
LoadedPatch LoadPatchText(const std::string& text, const std::string& origin, const std::string& base_dir,
                          const PatchOverrides& overrides = {});

}  // namespace modhost
