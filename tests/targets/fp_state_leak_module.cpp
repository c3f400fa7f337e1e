// A module whose making leaves flush-to-zero set in the caller's SSE state and the x87's
// invalid-operation flag raised, computing in the caller's x87 state: the faults the C host's
// --fp-state check is there to catch (and, with the exception unmasked, a trap).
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
        // 0 / 0 on the x87; the wait delivers the exception where the caller unmasked it.
        asm volatile("fldz\n\tfldz\n\tfdivrp\n\tfstp %%st(0)\n\tfwait" : : : "memory");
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
