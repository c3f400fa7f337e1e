// A module without inputs: a constant 5 V on Out that asks for sleep once its value fills
// the host's buffer. No event ever reaches it, so only the host's open can wake it.
#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"
#include "se_sdk2/sleep_countdown.h"

namespace {

constexpr se::ModuleTexts kTexts{"Sleeping_Source", "Sleeping_Source_Test", "5 V that sleeps at once"};

constexpr float kLevel = 0.5f;  // 5 V

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
        if (index != 0) return false;
        se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out");
        return true;
    }

    void Open() override {
        SEModule_base::Open();
        m_countdown = BlockSize();
        SetProcessRoutine(se::MakeProcessRoutine<&Module::Process>());
        GetPin(0)->TransmitStatus(SampleClock(), PS_CHANGED_ONCE);
    }

    void Process(int32_t offset, int32_t count) {
        for (int32_t k = offset; k < offset + count; ++k) m_out[k] = kLevel;
        if (se::CountDownToSleep(m_countdown, count)) CallHost(HC_SLEEP);
    }

private:
    float* m_out = nullptr;
    int32_t m_countdown = 0;
};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
