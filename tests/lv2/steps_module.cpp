// A module for the LV2 bridge's tests that writes a different value into every sample and
// then sleeps: after each input event Out counts 0, 1, 2, ... for four samples, then the
// module asks for sleep, so what a host holds afterwards shows which sample it kept.
#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"

namespace {

constexpr se::ModuleTexts kTexts{"Steps_Probe", "Steps_Probe_Test", "Counts four samples, then sleeps"};

enum Pin { kIn = 0, kOut = 1 };

constexpr int32_t kSteps = 4;

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
        switch (index) {
            case kIn: se::DescribePin(p, &m_in, DR_IN, DT_FSAMPLE, "In", "0"); return true;
            case kOut: se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out"); return true;
            default: return false;
        }
    }

    void Open() override {
        SEModule_base::Open();
        SetProcessRoutine(se::MakeProcessRoutine<&Module::ProcessSteps>());
    }

    void OnPinStatusChange(SEPin*) override { m_written = 0; }

    void ProcessSteps(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k) m_out[offset + k] = static_cast<float>(m_written + k);
        m_written += count;
        if (m_written >= kSteps) CallHost(HC_SLEEP);
    }

private:
    float* m_in = nullptr;
    float* m_out = nullptr;
    int32_t m_written = 0;
};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
