// The folder of module libraries: where the host finds modules by name, and what it holds.
#pragma once

#include <string>
#include <vector>

namespace modhost {

// The module folder of this program: `modules/` beside it (a build tree), else the
// installation's module folder relative to it (`../lib/modhost/modules` from `bin/`), else
// $MODHOST_MODULE_DIR. The first that exists wins, so each build and each installation
// uses its own modules whatever the environment says.
std::string DefaultModuleDir();

// The module names (library file names without ".so") in a folder, sorted; none for a
// folder that cannot be read.
std::vector<std::string> ModuleNamesIn(const std::string& dir);

// The library file of the module `name` in `dir`. LoadError naming the folder and listing
// its modules when there is none.
std::string ModuleLibraryPath(const std::string& name, const std::string& dir);

}  // namespace modhost
