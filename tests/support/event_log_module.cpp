// A module for patch tests that shows the order in which statuses reach it: Out holds the
// last four input events as digits (1 for In A, 2 for In B, the latest last), and each
// event is reported on Out at the clock it arrived, so the host's log shows when. It asks
// for sleep once a block has passed without an event.
#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"
#include "se_sdk2/sleep_countdown.h"

namespace {

constexpr se::ModuleTexts kTexts{"Event_Log", "Event_Log_Test", "Shows the order of its input events"};

enum Pin { kInA = 0, kInB = 1, kOut = 2 };

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
        switch (index) {
            case kInA: se::DescribePin(p, &m_in_a, DR_IN, DT_FSAMPLE, "In A", "0"); return true;
            case kInB: se::DescribePin(p, &m_in_b, DR_IN, DT_FSAMPLE, "In B", "0"); return true;
            case kOut: se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out"); return true;
            default: return false;
        }
    }

    void Open() override {
        SEModule_base::Open();
        m_log = 0;
        m_countdown = BlockSize();
        SetProcessRoutine(se::MakeProcessRoutine<&Module::Process>());
    }

    void OnPinStatusChange(SEPin* pin) override {
        m_log = (m_log * 10 + pin->m_index + 1) % 10000;
        m_countdown = BlockSize();
        GetPin(kOut)->TransmitStatus(SampleClock(), PS_CHANGED_ONCE);
    }

    void Process(int32_t offset, int32_t count) {
        const float log = static_cast<float>(m_log);
        for (int32_t k = offset; k < offset + count; ++k) m_out[k] = log;
        if (se::CountDownToSleep(m_countdown, count)) CallHost(HC_SLEEP);
    }

private:
    float* m_in_a = nullptr;
    float* m_in_b = nullptr;
    float* m_out = nullptr;
    int32_t m_log = 0;
    int32_t m_countdown = 0;
};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
