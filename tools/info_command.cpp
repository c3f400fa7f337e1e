// modhost info: a module's name, identifier, description and pin table.
#include <iomanip>
#include <iostream>
#include <sstream>

#include "host/instance.h"
#include "tools/commands.h"

namespace modhost::tool {

namespace {

void PrintInfo(const std::string& path) {
    std::shared_ptr<ModuleLibrary> library = ModuleLibrary::Load(path);
    const ModuleDescription& module = library->Description();
    std::cout << "Name:        " << module.name << "\n"
              << "Identifier:  " << module.unique_id << "\n"
              << "Flags:       " << module.flags << "\n"
              << "Description:\n";
    std::istringstream lines(module.description);
    for (std::string line; std::getline(lines, line);) std::cout << "  " << line << "\n";

    Instance instance(library);
    const std::vector<PinDescription>& pins = instance.Pins();
    std::cout << "\nPins:\n"
              << "  " << std::left << std::setw(6) << "index" << std::setw(26) << "name" << std::setw(5)
              << "dir" << std::setw(15) << "type" << std::setw(9) << "default"
              << "choices / range\n";
    for (const PinDescription& pin : pins) {
        const std::string index = pin.pin_number >= 0 ? std::to_string(pin.pin_number) : "gui";
        std::cout << "  " << std::setw(6) << index << std::setw(26) << pin.name << std::setw(5)
                  << DirectionName(pin.direction) << std::setw(15) << DataTypeName(pin.datatype)
                  << std::setw(9) << pin.default_value.value_or("-") << pin.datatype_extra.value_or("")
                  << "\n";
    }
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& exit_code) {
    CLI::App* info = app.add_subcommand("info", "Show a module library's description and pins");
    auto path = std::make_shared<std::string>();
    info->add_option("LIBRARY", *path, "Path of a module library (.so)")->required();
    info->callback([path, &exit_code] {
        try {
            PrintInfo(*path);
        } catch (const LoadError& error) {
            std::cerr << "modhost info: " << error.what() << "\n";
            exit_code = kExitBadInput;
        }
    });
}

}  // namespace modhost::tool
