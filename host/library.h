// A module library loaded the way the real host loads it: dlopen and the two entry points.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "se_sdk2/se_interface.h"

namespace modhost {

// Anything that stops a library or an object from being used; the text says what and where.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModuleDescription {
    std::string name;
    std::string unique_id;
    std::string description;
    int32_t flags = 0;
};

class ModuleLibrary {
public:
    // Loads with RTLD_NOW | RTLD_LOCAL, resolves both entry points and reads the description
    // of module 0. Throws LoadError for a missing file, a file that is no module library, a
    // missing entry point, or getModuleProperties refusing index 0.
    static std::shared_ptr<ModuleLibrary> Load(const std::string& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& Path() const { return m_path; }
    const ModuleDescription& Description() const { return m_description; }
    GetModulePropertiesFn GetModuleProperties() const { return m_get_module_properties; }
    MakeModuleFn MakeModule() const { return m_make_module; }

private:
    ModuleLibrary() = default;
    std::string m_path;
    void* m_handle = nullptr;
    GetModulePropertiesFn m_get_module_properties = nullptr;
    MakeModuleFn m_make_module = nullptr;
    ModuleDescription m_description;
};

}  // namespace modhost
