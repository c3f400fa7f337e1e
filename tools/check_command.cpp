// modhost check: reads and opens a patch as `render` would, without rendering anything.
#include <iostream>

#include "host/names.h"
#include "tools/commands.h"
#include "tools/patch_options.h"

namespace modhost::tool {

namespace {

// A PatchError or LoadError from loading or opening ends as one line on stderr and kExitBadInput,
// so the "ok" line is printed only after both steps went through. Any other std::exception leaves
// this function and ends in main's handler with kExitFailure.
int Check(const PatchOptions& options) {
    try {
        LoadedPatch loaded = LoadPatchFile(options.patch, options.Overrides());
        loaded.Open();
        const Patch& patch = *loaded.patch;
        std::cout << options.patch << ": ok; " << Counted(patch.ModuleCount(), "module") << ", "
                  << Counted(loaded.length, "sample") << " at " << patch.SampleRate() << " Hz in blocks of "
                  << patch.BlockSize() << ", " << Counted(patch.RecordCount(), "recorded pin") << "\n";
        return 0;
    } catch (const PatchError& error) {
        return Fail("check", error.what(), kExitBadInput);
    } catch (const LoadError& error) {
        return Fail("check", error.what(), kExitBadInput);
    }
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& exit_code) {
    // Shared ownership keeps the options alive after this function returns: the parser writes into
    // them, and the callback reads them, only during main's later parse.
    auto options = std::make_shared<PatchOptions>();
    CLI::App* check = app.add_subcommand("check", "Check a patch file (as render reads it) without rendering");
    AddPatchOptions(*check, *options);
    // exit_code is held by reference, so the caller's variable must outlive the parse.
    check->callback([options, &exit_code] { exit_code = Check(*options); });
}

}  // namespace modhost::tool
