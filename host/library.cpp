// Loading a module library and reading the description of its one module.
#include "host/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace modhost {

namespace {

// Opens a shared library, finds its two entry points and copies the texts and flags of module 0.
// Load works in a fixed order, file check, dlopen, entry points, properties, and each failing step
// throws LoadError with the path in front. The destructor gives the handle back, so a function
// pointer taken from a ModuleLibrary must not be called after the last shared_ptr to it is gone.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

std::shared_ptr<ModuleLibrary> ModuleLibrary::Load(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw LoadError(path + ": no such file");
    if (!S_ISREG(info.st_mode)) throw LoadError(path + ": not a regular file");

    // A path without a slash would make dlopen search the system folders instead.
    const std::string open_path = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(open_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        throw LoadError(path + ": not a loadable module library (" + Text(why) + ")");
    }

    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<ModuleLibrary> library(new ModuleLibrary());
    library->m_path = path;
    // From here on the object owns the handle: a throw further down destroys `library`, and its
    // destructor calls dlclose.
    library->m_handle = handle;
    library->m_get_module_properties =
        reinterpret_cast<GetModulePropertiesFn>(dlsym(handle, SE_ENTRY_GET_MODULE_PROPERTIES));
    library->m_make_module = reinterpret_cast<MakeModuleFn>(dlsym(handle, SE_ENTRY_MAKE_MODULE));
    if (library->m_get_module_properties == nullptr)
        throw LoadError(path + ": not a module library (no entry point " SE_ENTRY_GET_MODULE_PROPERTIES ")");
    if (library->m_make_module == nullptr)
        throw LoadError(path + ": not a module library (no entry point " SE_ENTRY_MAKE_MODULE ")");

    ModuleProperties properties{};
    if (library->m_get_module_properties(0, &properties) == 0)
        throw LoadError(path + ": " SE_ENTRY_GET_MODULE_PROPERTIES " refused module 0");
    // A null text becomes an empty string.
    library->m_description = ModuleDescription{Text(properties.name), Text(properties.unique_id),
                                               Text(properties.description), properties.flags};
    return library;
}

ModuleLibrary::~ModuleLibrary() {
    if (m_handle != nullptr) dlclose(m_handle);
}

}  // namespace modhost
