// A module whose making leaves flush-to-zero set in the caller's SSE state: the fault the C
// host's --fp-state check is there to catch.
#include <cstdint>

#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"

namespace {

constexpr se::ModuleTexts kTexts{"FP_State_Leak", "FP_State_Leak_Test", "Leaves flush-to-zero set when made"};

class Module : public SEModule_base {
public:
    // The constructor runs inside makeModule, before any framework entry sets a state.
    Module(HostCallback callback, void* host_value) : SEModule_base(callback, host_value) {
        uint32_t mxcsr;
        asm volatile("stmxcsr %0" : "=m"(mxcsr));
        mxcsr |= 0x8000;
        asm volatile("ldmxcsr %0" : : "m"(mxcsr));
    }
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
        if (index != 0) return false;
        se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out");
        return true;
    }

private:
    float* m_out = nullptr;
};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
