// The subcommands of modhost; each adds itself to the command line and runs when chosen.
#pragma once

#include <CLI/CLI.hpp>

namespace modhost::tool {

// Exit codes: 0 done, 1 failure while working, 2 bad input (path, file, option).
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

void AddInfoCommand(CLI::App& app, int& exit_code);
void AddRenderCommand(CLI::App& app, int& exit_code);
void AddValidateCommand(CLI::App& app, int& exit_code);

}  // namespace modhost::tool
