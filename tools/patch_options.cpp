// PATCH, --set, --seconds, --rate and --block, with messages of their own for bad numbers.
#include "tools/patch_options.h"

#include "tools/option_checks.h"

namespace modhost::tool {

PatchOverrides PatchOptions::Overrides() const {
    PatchOverrides overrides;
    if (!seconds.empty()) overrides.duration = seconds + "s";
    overrides.sample_rate = rate;
    overrides.block_size = block;
    overrides.sets = sets;
    return overrides;
}

void AddPatchOptions(CLI::App& command, PatchOptions& options) {
    command.add_option("PATCH", options.patch, "Patch file (JSON, see docs/patches.md)")->type_name("FILE")->required();
    // One MODULE.PIN=VALUE per --set, so that `--set a.b=1 PATCH` leaves PATCH alone.
    command.add_option("--set", options.sets, "Override a value: MODULE.PIN=VALUE, volts or a choice (repeatable)")
        ->type_name("MODULE.PIN=VALUE")
        ->allow_extra_args(false);
    command.add_option("--seconds", options.seconds, "Render length in seconds (overrides the patch)")
        ->type_name("SECONDS")
        ->check(NumberCheck("a number of seconds", NumberKind::kAny));
    command.add_option("--rate", options.rate, "Sample rate in Hz (overrides the patch)")
        ->type_name("HZ")
        ->check(NumberCheck("a number of Hz", NumberKind::kAny));
    command.add_option("--block", options.block, "Block size in samples (overrides the patch)")
        ->type_name("SAMPLES")
        ->check(NumberCheck("a whole number of samples", NumberKind::kWhole));
}

}  // namespace modhost::tool
