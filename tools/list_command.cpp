// modhost list: every module library in the module folder, by name, with its first line.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "host/library.h"
#include "host/module_folder.h"
#include "tools/commands.h"

namespace modhost::tool {

namespace {

int List(const std::string& dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) return Fail("list", dir + ": not a folder", kExitBadInput);
    const std::vector<std::string> names = ModuleNamesIn(dir);
    size_t width = 0;
    for (const std::string& name : names) width = std::max(width, name.size());
    int exit_code = 0;
    for (const std::string& name : names) {
        try {
            const auto library = ModuleLibrary::Load(ModuleLibraryPath(name, dir));
            const std::string& description = library->Description().description;
            std::cout << name << std::string(width - name.size() + 2, ' ') << library->Description().name << ": "
                      << description.substr(0, description.find('\n')) << "\n";
        } catch (const LoadError& load_error) {
            // The others are still worth listing; the exit code tells of the one that failed.
            exit_code = Fail("list", load_error.what(), kExitFailure);
        }
    }
    return exit_code;
}

}  // namespace

void AddListCommand(CLI::App& app, int& exit_code) {
    auto dir = std::make_shared<std::string>();
    CLI::App* list = app.add_subcommand("list", "List the module libraries in the module folder");
    list->add_option("DIR", *dir, "A folder of module libraries (default: the module folder)")->type_name("FOLDER");
    list->callback([dir, &exit_code] { exit_code = List(dir->empty() ? DefaultModuleDir() : *dir); });
}

}  // namespace modhost::tool
