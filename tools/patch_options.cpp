// PATCH, --set, --seconds, --rate and --block, with messages of their own for bad numbers.
#include "tools/patch_options.h"

#include "tools/option_checks.h"

namespace modhost::tool {

PatchOverrides PatchOptions::Overrides() const {
    PatchOverrides overrides;
    // A bare number here is seconds, where in a patch it counts samples.
    const bool bare = !seconds.empty() && seconds.find_first_not_of("0123456789.+-eE") == std::string::npos;
    if (!seconds.empty()) overrides.duration = bare ? seconds + "s" : seconds;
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
    command.add_option("--seconds", options.seconds,
                       "Render length (overrides the patch): seconds, or a time such as 250ms, 2min, 1:00:00")
        ->type_name("TIME")
        ->check(TimeCheck());
    command.add_option("--rate", options.rate, "Sample rate (overrides the patch): Hz, or 48k, \"44.1 kHz\"")
        ->type_name("RATE")
        ->transform(RateCheck());
    command.add_option("--block", options.block, "Block size in samples (overrides the patch)")
        ->type_name("SAMPLES")
        ->check(NumberCheck("a whole number of samples", NumberKind::kWhole));
}

}  // namespace modhost::tool
