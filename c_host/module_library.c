/* Loading a module library and finding its two entry points, on Windows and on Linux. */
#include "module_library.h"

#include <stdio.h>
#include <string.h>

#include "call_state.h"

#if defined(_WIN32)
#include <windows.h>
#define LIBRARY_SUFFIX ".dll"
#else
#include <dlfcn.h>
#define LIBRARY_SUFFIX ".so"
#endif

/* Loading runs the library's own start-up code, so it counts as a call into the module. */
static void* OpenLibrary(const char* path) {
    EnterModuleCall("loading the library");
#if defined(_WIN32)
    void* handle = (void*)LoadLibraryA(path);
#else
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    LeaveModuleCall();
    return handle;
}

/* The entry's address as the interface's function type; going through memcpy keeps the
 * object-to-function pointer conversion defined. */
static void FindEntry(void* handle, const char* name, void* entry, size_t entry_size) {
#if defined(_WIN32)
    FARPROC address = GetProcAddress((HMODULE)handle, name);
#else
    void* address = dlsym(handle, name);
#endif
    memcpy(entry, &address, entry_size);
}

int LoadModuleLibrary(const char* folder, const char* name, ModuleLibrary* library, char* error,
                      size_t error_size) {
    char path[1024];
    memset(library, 0, sizeof *library);
    if (snprintf(path, sizeof path, "%s/%s%s", folder, name, LIBRARY_SUFFIX) >= (int)sizeof path) {
        snprintf(error, error_size, "%s/%s: path too long", folder, name);
        return -1;
    }
    library->handle = OpenLibrary(path);
    if (library->handle == NULL) {
        snprintf(error, error_size, "%s: cannot load the library", path);
        return -1;
    }
    FindEntry(library->handle, SE_ENTRY_GET_MODULE_PROPERTIES, &library->get_module_properties,
              sizeof library->get_module_properties);
    FindEntry(library->handle, SE_ENTRY_MAKE_MODULE, &library->make_module, sizeof library->make_module);
    if (library->get_module_properties == NULL || library->make_module == NULL) {
        snprintf(error, error_size, "%s: the library lacks an entry point", path);
        UnloadModuleLibrary(library);
        return -1;
    }
    /* A host reads the description before it makes anything. */
    ModuleProperties properties;
    memset(&properties, 0, sizeof properties);
    EnterModuleCall("getModuleProperties");
    const int32_t described = library->get_module_properties(0, &properties);
    LeaveModuleCall();
    if (described != 1) {
        snprintf(error, error_size, "%s: getModuleProperties refuses module 0", path);
        UnloadModuleLibrary(library);
        return -1;
    }
    return 0;
}

void UnloadModuleLibrary(ModuleLibrary* library) {
    if (library->handle == NULL) return;
    EnterModuleCall("unloading the library");
#if defined(_WIN32)
    FreeLibrary((HMODULE)library->handle);
#else
    dlclose(library->handle);
#endif
    LeaveModuleCall();
    library->handle = NULL;
}
