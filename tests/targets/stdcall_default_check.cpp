// Compiled for 32-bit Windows with stdcall as the compiler's default (-mrtd): a function
// type of the interface, or an entry the framework defines, that lost the convention macro
// no longer matches the host's cdecl functions below, and this file fails to compile.
#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"

namespace {

intptr_t __cdecl HostAnswer(ModuleHostRecord*, int32_t, int32_t, int32_t, void*, float) { return 0; }
intptr_t __cdecl Dispatcher(ModuleHostRecord*, int32_t, int32_t, int32_t, void*, float) { return 0; }
void __cdecl Process(void*, int32_t, int32_t) {}
void __cdecl Event(void*, HostEvent*) {}
int32_t __cdecl GuiDispatch(GuiHostRecord*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t __cdecl Properties(int32_t, ModuleProperties*) { return 0; }
void* __cdecl Make(int32_t, int32_t, HostCallback, void*) { return nullptr; }

[[maybe_unused]] const HostCallback kHost = &HostAnswer;
[[maybe_unused]] const ModuleDispatcher kDispatcher = &Dispatcher;
[[maybe_unused]] const ProcessEntry kProcess = &Process;
[[maybe_unused]] const EventEntry kEvent = &Event;
[[maybe_unused]] const GuiDispatcher kGui = &GuiDispatch;
[[maybe_unused]] const GetModulePropertiesFn kProperties = &Properties;
[[maybe_unused]] const MakeModuleFn kMake = &Make;

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* host_value) : SEModule_base(callback, host_value) {}
    void Render(int32_t, int32_t) {}
};

class GuiModule : public SEGUI_base {
public:
    GuiModule(HostCallback callback, void* host_value) : SEGUI_base(callback, host_value) {}
};

// A member routine's plain entry, as every module's routine table makes it.
[[maybe_unused]] constexpr ProcessRoutineRef kRoutine = se::MakeProcessRoutine<&Module::Render>();

constexpr se::ModuleTexts kTexts{"Check", "Check", "Check"};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)

// The exported entries, as the host takes their addresses.
[[maybe_unused]] const GetModulePropertiesFn kExportedProperties = &getModuleProperties;
[[maybe_unused]] const MakeModuleFn kExportedMake = &makeModule;
