// The two library entry points, written once: each module passes its texts and classes.
#pragma once

#include <cstdint>
#include <new>

#include "se_sdk2/se_interface.h"

// Exported under the plain name: on Windows by dllexport, which also keeps every other
// symbol out of the DLL's table; elsewhere by default visibility under -fvisibility=hidden.
#if defined(_WIN32)
#define SE_EXPORT extern "C" __declspec(dllexport)
#else
#define SE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace se {

struct ModuleTexts {
    const char* name;
    const char* unique_id;
    const char* description;
};

// Writes exactly the four fields of the one module (index 0) and leaves the rest alone.
inline int32_t FillModuleProperties(const ModuleTexts& texts, int32_t index, ModuleProperties* p) {
    if (index != 0 || p == nullptr) return 0;
    p->name = texts.name;
    p->unique_id = texts.unique_id;
    p->description = texts.description;
    p->flags = SE_MODULE_FLAGS;
    return 1;
}

// Creates the audio-side (kind 1) or GUI-side (kind 2) object and returns its record.
template <class AudioModule, class GuiModule>
void* MakeModule(int32_t index, int32_t kind, HostCallback callback, void* host_value) {
    if (index != 0) return nullptr;
    if (kind == SE_KIND_AUDIO) {
        AudioModule* module = new (std::nothrow) AudioModule(callback, host_value);
        return module ? module->Record() : nullptr;
    }
    if (kind == SE_KIND_GUI) {
        GuiModule* gui = new (std::nothrow) GuiModule(callback, host_value);
        return gui ? gui->Record() : nullptr;
    }
    return nullptr;
}

}  // namespace se

// Defines getModuleProperties and makeModule for a library's Module and GuiModule.
#define SE_MODULE_ENTRY_POINTS(texts, AudioModule, GuiModuleClass)                              \
    SE_EXPORT int32_t SE_CALL getModuleProperties(int32_t index, ModuleProperties* properties) { \
        return ::se::FillModuleProperties(texts, index, properties);                           \
    }                                                                                          \
    SE_EXPORT void* SE_CALL makeModule(int32_t index, int32_t kind, HostCallback callback,     \
                                       void* host_value) {                                     \
        return ::se::MakeModule<AudioModule, GuiModuleClass>(index, kind, callback, host_value); \
    }
