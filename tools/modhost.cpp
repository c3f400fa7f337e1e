// modhost: load, inspect and run module libraries without the real host.
#include <exception>

#include "tools/command_errors.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
    CLI::App app{
        "modhost - a headless host for the module libraries.\n"
        "Loads a module library the way the synthesizer host does and shows, checks or renders it.\n"
        "Values of float pins are volts (\"5V\", \"-250mV\" and 5 all mean 5 V).",
        "modhost"};
    app.set_version_flag("--version", "modhost " MODHOST_VERSION);
    app.set_help_all_flag("--help-all", "Print this help message with every subcommand's options and exit");
    app.require_subcommand(1);
    app.footer(
        "Run modhost SUBCOMMAND --help for a subcommand's options.\n"
        "Modules named in patches and by `info` are found in the module folder: modules/ beside\n"
        "modhost (a build), else " MODHOST_INSTALLED_MODULE_DIR " from its folder (an\n"
        "installation), else $MODHOST_MODULE_DIR.\n"
        "Exit codes: 0 done, 1 a failure while working, 2 bad input; every error is one line.");
    int exit_code = 0;
    modhost::tool::AddInfoCommand(app, exit_code);
    modhost::tool::AddListCommand(app, exit_code);
    modhost::tool::AddCheckCommand(app, exit_code);
    modhost::tool::AddRenderCommand(app, exit_code);
    modhost::tool::AddValidateCommand(app, exit_code);
    // `modhost render --version` answers as `modhost --version` does, whatever else is missing.
    for (CLI::App* command : app.get_subcommands({}))
        command->set_version_flag("--version", "modhost " MODHOST_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end the parse this way too, and succeed.
        if (error.get_exit_code() == 0) return app.exit(error);
        return modhost::tool::ReportParseError(app, error, argc, argv);
    } catch (const std::exception& error) {
        // A failure no subcommand foresaw still ends with a message, not an abort.
        return modhost::tool::Fail(modhost::tool::ChosenSubcommand(app, argc, argv), error.what(),
                                   modhost::tool::kExitFailure);
    }
    return exit_code;
}
