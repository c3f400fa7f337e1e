// modhost list: every module library in the module folder, by name, with its first line.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "host/library.h"
#include "host/module_folder.h"
#include "tools/commands.h"

namespace modhost::tool {

namespace {

// Loads the libraries found in a folder one at a time and prints each one's name, module name and
// first description line, as aligned text or as JSON. AddListCommand registers the options and a
// callback; List, run from that callback, settles the folder, gathers the names and does the
// loading. A library that fails to load loses its own entry and sets the exit code, while the rest
// are still printed.
struct ListOptions {
    std::string dir;
    bool json = false;
};

// Without a newline find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

int List(const ListOptions& options) {
    const std::string dir = options.dir.empty() ? DefaultModuleDir() : options.dir;
    // With an error_code the test answers false for a path it can't read, instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        return Fail("list", dir + ": not a folder" +
                                (options.dir.empty() ? "; set MODHOST_MODULE_DIR to the folder of the module libraries"
                                                     : ""),
                    kExitBadInput);
    const std::vector<std::string> names = ModuleNamesIn(dir);
    size_t width = 0;
    // The padding needs the longest name before the first row is printed: with a longest of 8, a
    // name of 3 gets 7 spaces.
    for (const std::string& name : names) width = std::max(width, name.size());
    int exit_code = 0;
    nlohmann::ordered_json modules = nlohmann::ordered_json::array();
    for (const std::string& name : names) {
        try {
            const std::string path = ModuleLibraryPath(name, dir);
            const auto library = ModuleLibrary::Load(path);
            const std::string& description = library->Description().description;
            if (options.json) {
                modules.push_back({{"name", name},
                                   {"module", library->Description().name},
                                   {"id", library->Description().unique_id},
                                   {"library", path},
                                   {"summary", FirstLine(description)}});
                continue;
            }
            std::cout << name << std::string(width - name.size() + 2, ' ') << library->Description().name << ": "
                      << FirstLine(description) << "\n";
        } catch (const LoadError& load_error) {
            // The others are still worth listing; the exit code tells of the one that failed.
            exit_code = Fail("list", load_error.what(), kExitFailure);
        }
    }
    // Printed after the loop so that the output is one JSON document; a folder without libraries
    // gives [].
    if (options.json) std::cout << modules.dump(2) << "\n";
    return exit_code;
}

}  // namespace

void AddListCommand(CLI::App& app, int& exit_code) {
    // The callback runs after this function has returned, so it shares ownership of the options.
    auto options = std::make_shared<ListOptions>();
    CLI::App* list = app.add_subcommand("list", "List the module libraries in the module folder");
    list->add_option("DIR", options->dir, "A folder of module libraries (default: the module folder)")
        ->type_name("FOLDER");
    list->add_flag("--json", options->json, "Print the list as a JSON array of {name, module, id, library, summary}");
    list->callback([options, &exit_code] { exit_code = List(*options); });
}

}  // namespace modhost::tool
