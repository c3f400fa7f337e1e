// The Pd class of one module library: set up once when Pd loads the external.
#pragma once

namespace modhost::pd {

// Loads the module library `module_file` (relative to the folder the external was loaded
// from) and registers the class `class_name` with one signal inlet per float input pin and
// one signal outlet per float output pin. On failure Pd is told why and no class is made.
void SetUpClass(const char* class_name, const char* module_file);

}  // namespace modhost::pd
