// modhost: load, inspect and run module libraries without the real host.
#include <exception>
#include <iostream>

#include "tools/commands.h"

int main(int argc, char** argv) {
    CLI::App app{
        "modhost - a headless host for the module libraries.\n"
        "Loads a module library the way the synthesizer host does and shows or runs it."};
    app.require_subcommand(1);
    int exit_code = 0;
    modhost::tool::AddInfoCommand(app, exit_code);
    modhost::tool::AddRenderCommand(app, exit_code);
    modhost::tool::AddValidateCommand(app, exit_code);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? 0 : modhost::tool::kExitBadInput;
    } catch (const std::exception& error) {
        // A failure no subcommand foresaw still ends with a message, not an abort.
        std::cerr << "modhost: " << error.what() << "\n";
        return modhost::tool::kExitFailure;
    }
    return exit_code;
}
