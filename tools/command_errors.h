// Command-line mistakes reported as one line in modhost's own form.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace modhost::tool {

// Prints "modhost SUBCOMMAND: WHERE: WHAT" for a parse error of the command line, instead
// of the parser's own message and its second line; returns the exit code for bad input.
int ReportParseError(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv);

// The subcommand the command line names, or "" when it names none.
std::string ChosenSubcommand(const CLI::App& app, int argc, char** argv);

}  // namespace modhost::tool
