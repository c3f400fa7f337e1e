/* Loading a module library and finding its two entry points, on Windows and on Linux. */
#ifndef C_HOST_MODULE_LIBRARY_H
#define C_HOST_MODULE_LIBRARY_H

#include <stddef.h>

#include "se_sdk2/se_interface.h"

typedef struct ModuleLibrary {
    void* handle;
    GetModulePropertiesFn get_module_properties;
    MakeModuleFn make_module;
} ModuleLibrary;

/* Loads `folder`/`name` plus the platform's suffix (".dll" or ".so"). Returns 0, or -1 with
 * a message in `error`. */
int LoadModuleLibrary(const char* folder, const char* name, ModuleLibrary* library, char* error,
                      size_t error_size);
void UnloadModuleLibrary(ModuleLibrary* library);

#endif
