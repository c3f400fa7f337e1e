// The command-line parser's messages rewritten as modhost's one-line errors.
#include "tools/command_errors.h"

#include <iostream>
#include <string_view>

#include "tools/commands.h"

namespace modhost::tool {

namespace {

// The first word after the program's name: what was meant as the subcommand.
std::string FirstWord(int argc, char** argv) { return argc > 1 ? argv[1] : ""; }

// The empty filter makes CLI11 return every defined subcommand; the overload without arguments
// would return just those already parsed.
std::string SubcommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({}))
        names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

// substr clamps to the text's length, so a text shorter than `start` compares unequal instead of
// reading past its end.
bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The parser's message as "WHERE: WHAT", on one line.
std::string Rewrite(const CLI::App& app, const std::string& subcommand, const std::string& first_word,
                    std::string message) {
    // Line breaks become blanks first, so whichever branch below quotes the message, the error
    // stays on one line.
    for (char& c : message)
        if (c == '\n') c = ' ';
    const std::string help = subcommand.empty() ? "modhost --help" : "modhost " + subcommand + " --help";
    constexpr std::string_view kRequired = " is required";
    // With no subcommand recognised, the first word decides before the parser's message is looked
    // at: "modhost --foo" gives "--foo: unknown option (modhost --help)".
    if (subcommand.empty() && StartsWith(first_word, "-")) return first_word + ": unknown option (" + help + ")";
    if (subcommand.empty() && !first_word.empty())
        return first_word + ": unknown subcommand; subcommands: " + SubcommandNames(app);
    // Without a subcommand this is reached only when the first word is empty, as when modhost runs
    // with no arguments.
    if (message == "A subcommand is required")
        return "a subcommand is required: " + SubcommandNames(app) + " (" + help + ")";
    // "--set: 1 required TEXT missing": an option at the end of the line, without its value.
    const size_t colon = message.find(": ");
    // " required " is searched from the colon on, so the option's name cannot satisfy it. For the
    // `check` subcommand the example becomes "--set: needs a value (modhost check --help)".
    if (colon != std::string::npos && message.ends_with(" missing") &&
        message.find(" required ", colon) != std::string::npos)
        return message.substr(0, colon) + ": needs a value (" + help + ")";
    // The size test makes sure a name is left in front of the suffix: "PATCH is required" loses
    // its last 12 characters and becomes "PATCH: missing".
    if (message.size() > kRequired.size() && message.ends_with(kRequired))
        return message.substr(0, message.size() - kRequired.size()) + ": missing (" + help + ")";
    // "--output: At Most 1 required but received 2": an option given twice.
    constexpr std::string_view kAtMost = ": At Most ";
    const size_t at_most = message.find(kAtMost);
    const size_t received = message.find(" required but received ");
    if (at_most != std::string::npos && received != std::string::npos) {
        // The limit is the text between the two markers. In the example it is "1", which reads
        // "given more than once"; a limit of "3" would read "given more than 3 times".
        const std::string most = message.substr(at_most + kAtMost.size(), received - at_most - kAtMost.size());
        return message.substr(0, at_most) + ": given more than " + (most == "1" ? "once" : most + " times") +
               " (" + help + ")";
    }
    // "--quiet excludes --verbose": two options that contradict each other.
    constexpr std::string_view kExcludes = " excludes ";
    const size_t excludes = message.find(kExcludes);
    // The first blank must be the one that opens " excludes ", so what stands before it is a
    // single option name and not a longer sentence that happens to contain the word.
    if (StartsWith(message, "-") && excludes != std::string::npos && message.find(' ') == excludes)
        return message.substr(0, excludes) + " and " + message.substr(excludes + kExcludes.size()) +
               ": conflicting options; give one of them (" + help + ")";
    // "Could not convert: --seed = abc": a value of the wrong type.
    constexpr std::string_view kConvert = "Could not convert: ";
    const size_t equals = message.find(" = ");
    // The name lies between the prefix and " = ", the value after those three characters: the
    // example gives --seed: cannot read "abc" as its value.
    if (StartsWith(message, kConvert) && equals != std::string::npos)
        return message.substr(kConvert.size(), equals - kConvert.size()) + ": cannot read \"" +
               message.substr(equals + 3) + "\" as its value (" + help + ")";
    // The parser words this differently for one and for several arguments; both forms get the same
    // ending.
    for (std::string_view start : {"The following argument was not expected: ",
                                   "The following arguments were not expected: "})
        if (StartsWith(message, start)) {
            return message.substr(start.size()) + ": not expected (" + help + ")";
        }
    // A message of none of these forms keeps its wording and just gains the pointer to the help.
    return message + " (" + help + ")";
}

}  // namespace

// Searches argv itself and not the parser's results, so it also works when the parse stopped
// early. The first word in command-line order that equals a subcommand's name wins.
std::string ChosenSubcommand(const CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->get_name() == argv[i]) return argv[i];
    return "";
}

// The chosen subcommand serves twice: Rewrite picks the help command from it, and Fail puts it in
// the line's prefix.
int ReportParseError(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
    const std::string subcommand = ChosenSubcommand(app, argc, argv);
    return Fail(subcommand, Rewrite(app, subcommand, FirstWord(argc, argv), error.what()), kExitBadInput);
}

// An empty subcommand also drops its blank, giving "modhost: MESSAGE". Handing back the code lets
// callers report and return in one statement.
int Fail(const std::string& subcommand, const std::string& message, int code) {
    std::cerr << "modhost" << (subcommand.empty() ? "" : " " + subcommand) << ": " << message << "\n";
    return code;
}

}  // namespace modhost::tool
