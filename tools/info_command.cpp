// modhost info: a module's name, identifier, flags, description and pin table, or the same
// facts as JSON.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "host/module_facts.h"
#include "host/module_folder.h"
#include "tools/commands.h"
#include "tools/info_json.h"

namespace modhost::tool {

namespace {

// Filled by the parser and read by the callback that AddInfoCommand registers.
struct InfoOptions {
    std::string module;
    bool json = false;
};

// A module name as patches write it ("mod_osc"), or a path: anything with a slash or the
// library suffix.
std::string LibraryPath(const std::string& argument) {
    // The size test keeps the subtraction from wrapping on short names, and leaves a bare ".so" to
    // be treated as a module name. "mod_osc.so" counts as a path even without a slash.
    const bool path = argument.find('/') != std::string::npos ||
                      (argument.size() > 3 && argument.compare(argument.size() - 3, 3, ".so") == 0);
    return path ? argument : ModuleLibraryPath(argument, DefaultModuleDir());
}

// Each bit brings its own leading blank, so a value without bits still reads properly: "0 (bits;
// the host reads them)".
std::string FlagsText(int32_t flags) {
    std::ostringstream text;
    text << flags << " (bits";
    for (int bit : FlagBits(flags)) text << ' ' << bit;
    text << "; the host reads them)";
    return text.str();
}

// The separator depends on the text so far, not on the position, so empty words at the start leave
// no separator behind.
std::string Joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// One row of the pin table, cell by cell; an empty cell shows as "-".
std::vector<std::string> Row(const PinFacts& pin) {
    // Choices and range share the last column; the range text shows only when the pin has no
    // choices.
    const std::string last = pin.choices.empty() ? pin.range_text : Joined(pin.choices, ", ");
    // The cells must keep the order and number of the header row in PrintText. A negative pin
    // number shows as "gui".
    std::vector<std::string> row{pin.number >= 0 ? std::to_string(pin.number) : "gui", pin.name, pin.symbol, pin.direction,
                                 pin.datatype, pin.default_text, Joined(pin.flags, ","), last};
    for (std::string& cell : row)
        if (cell.empty()) cell = "-";
    return row;
}

// Needs at least one row, and no row may have more cells than the first, because the first row
// sets the number of widths.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths(rows.front().size(), 0);
    // All rows are measured before the first is printed, since a later row may hold a column's
    // widest cell.
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : rows) {
        std::string line = " ";
        for (size_t c = 0; c < row.size(); ++c) {
            line += ' ' + row[c];
            // The last cell gets no padding, so lines don't end in blanks. In a column 6 wide,
            // "in" is followed by 5 blanks, and the next cell's own leading blank makes the gap at
            // least two.
            if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 1, ' ');
        }
        std::cout << line << "\n";
    }
}

void PrintText(const ModuleFacts& facts) {
    std::cout << "Name:        " << facts.module.name << "\n"
              << "Identifier:  " << facts.module.unique_id << "\n"
              << "Library:     " << facts.file << "\n"
              << "Flags:       " << FlagsText(facts.module.flags) << "\n"
              << "Description:\n";
    // Split into lines so that each line of a description gets the indent, not just the first.
    std::istringstream lines(facts.module.description);
    for (std::string line; std::getline(lines, line);) std::cout << "  " << line << "\n";

    std::cout << "\nPins (float values in volts; a patch writes 5 V as \"5V\", \"5000mV\" or 5):\n";
    // The header is an ordinary first row: it counts towards the widths and gives PrintTable its
    // first row even for a module without pins.
    std::vector<std::vector<std::string>> rows{{"pin", "name", "symbol", "dir", "type", "default", "flags", "choices / range"}};
    for (const PinFacts& pin : facts.pins) rows.push_back(Row(pin));
    PrintTable(rows);
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand("info", "Show a module's description and pins");
    info->add_option("MODULE", options->module,
                     "A module name as patches write it (mod_osc), or the path of a module library")
        ->type_name("NAME|PATH")
        ->required();
    info->add_flag("--json", options->json, "Print the same facts as JSON (see docs/modhost.md)");
    // The options are captured by value to share their ownership, as the parse runs after this
    // function has returned. exit_code is written only on a LoadError, so success leaves the
    // caller's value as it was.
    info->callback([options, &exit_code] {
        try {
            const ModuleFacts facts = ReadModuleFacts(LibraryPath(options->module));
            if (options->json)
                PrintJson(facts);
            else
                PrintText(facts);
        } catch (const LoadError& error) {
            exit_code = Fail("info", error.what(), kExitBadInput);
        }
    });
}

}  // namespace modhost::tool
