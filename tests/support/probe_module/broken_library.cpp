// Libraries that fail the host one way each, chosen by a compile definition: no entry
// points at all, only one of them, refusing module 0, refusing to make an object, or
// needing a function that nothing defines.
#include <cstdint>

#include "se_sdk2/se_interface.h"

#define BROKEN_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(BROKEN_NO_ENTRY_POINTS)

BROKEN_EXPORT int32_t somethingElse() { return 1; }

#else

#if defined(BROKEN_UNRESOLVED_SYMBOL)
extern "C" void brokenNowhereDefined();
#endif

BROKEN_EXPORT int32_t SE_CALL getModuleProperties(int32_t index, ModuleProperties* properties) {
#if defined(BROKEN_REFUSES_MODULE_0)
    (void)index;
    (void)properties;
    return 0;
#else
#if defined(BROKEN_UNRESOLVED_SYMBOL)
    if (index == 0) brokenNowhereDefined();
#endif
    if (index != 0) return 0;
    properties->name = "Broken";
    properties->unique_id = "Broken_Test_Library";
    properties->description = "Fails the host on purpose";
    properties->flags = SE_MODULE_FLAGS;
    return 1;
#endif
}

#if !defined(BROKEN_NO_MAKE_MODULE)
BROKEN_EXPORT void* SE_CALL makeModule(int32_t, int32_t, HostCallback, void*) { return nullptr; }
#endif

#endif
