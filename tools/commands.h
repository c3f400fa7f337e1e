// The subcommands of modhost; each adds itself to the command line and runs when chosen.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace modhost::tool {

// Exit codes: 0 done, 1 failure while working, 2 bad input (path, file, option).
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

void AddInfoCommand(CLI::App& app, int& exit_code);
void AddListCommand(CLI::App& app, int& exit_code);
void AddCheckCommand(CLI::App& app, int& exit_code);
void AddRenderCommand(CLI::App& app, int& exit_code);
void AddValidateCommand(CLI::App& app, int& exit_code);

// Prints the one line "modhost SUBCOMMAND: MESSAGE" on stderr and returns `code`.
int Fail(const std::string& subcommand, const std::string& message, int code);

}  // namespace modhost::tool
