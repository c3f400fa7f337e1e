// Finding the module folder from the running program's own place, and modules in it by name.
#include "host/module_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/library.h"
#include "host/names.h"

namespace modhost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibrarySuffix = ".so";

}  // namespace

std::string DefaultModuleDir() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path installed = program.parent_path() / MODHOST_INSTALLED_MODULE_DIR;
    if (!error)
        for (const fs::path& dir : {program.parent_path() / MODHOST_BUILD_MODULE_DIR, installed})
            if (fs::is_directory(dir, error)) return dir.lexically_normal().string();
    const char* variable = std::getenv("MODHOST_MODULE_DIR");
    if (variable != nullptr && *variable != '\0') return variable;
    // Nothing there: messages name the folder an installation would have.
    return installed.lexically_normal().string();
}

std::vector<std::string> ModuleNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(dir, error))
        if (item.path().extension() == kLibrarySuffix) names.push_back(item.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ModuleLibraryPath(const std::string& name, const std::string& dir) {
    const fs::path file = fs::path(dir) / (name + kLibrarySuffix);
    // A name too long for a file is simply not there, not a failure of the host.
    std::error_code unusable;
    if (!name.empty() && name.find('/') == std::string::npos && fs::exists(file, unusable)) return file.string();
    if (!fs::is_directory(dir, unusable))
        throw LoadError("unknown module \"" + name + "\": " + dir +
                        " is not a folder; set MODHOST_MODULE_DIR to the folder of the module libraries");
    const std::vector<std::string> known = ModuleNamesIn(dir);
    throw LoadError("unknown module \"" + name + "\" in " + dir + "; modules: " +
                    (known.empty() ? "none" : JoinNames(known)));
}

}  // namespace modhost
