// ZR_Unit_Delay: the input delayed by exactly one sample, silent and asleep when off.
#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"
#include "se_sdk2/sleep_countdown.h"

namespace {

constexpr se::ModuleTexts kTexts{
    "ZR_Unit_Delay", "Unit_Delay_Z-1_ZR2003",
    "Unit Delay : Z-1 : Single Sample Delay\n"
    "Ver:2.0  Written for the modsynth module set\n"
    "\n"
    "Delays the Signal by 1 sample\n"
    "\n"
    "Terms of use: MIT licence (see the LICENSE file that comes with the module)."};

enum Pin { kSignalIn = 0, kOut = 1, kActive = 2 };

// Whether the delay still writes its output buffer.
enum SettleState { kStreaming = 0, kSettling = 1, kSettled = 2 };

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
        switch (index) {
            case kSignalIn:
                se::DescribePin(p, &m_in, DR_IN, DT_FSAMPLE, "Signal In");
                return true;
            case kOut:
                se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out");
                return true;
            case kActive:
                se::DescribePin(p, &m_active, DR_IN, DT_ENUM, "Active", "0", "OFF,ON");
                return true;
            default:
                return false;
        }
    }

    void Open() override {
        SEModule_base::Open();
        m_block_size = BlockSize();
        m_held = 0.0f;
        m_out_pin = GetPin(kOut);
        m_in_pin = GetPin(kSignalIn);
        // Before any pin change the module behaves as right after one: settling.
        m_sleep_countdown = m_block_size + 2;
        m_settle_state = kSettling;
        SetProcessRoutine(se::MakeProcessRoutine<&Module::ProcessOff>());
    }

    void OnPinStatusChange(SEPin* pin) override {
        switch (pin->m_index) {
            case kSignalIn:
                if (m_active != 0) FollowInput(pin->m_status);
                break;
            case kActive:
                if (m_active == 0) {
                    SetProcessRoutine(se::MakeProcessRoutine<&Module::ProcessOff>());
                    m_out_pin->TransmitStatus(SampleClock(), PS_CHANGED_ONCE);
                } else {
                    SetProcessRoutine(se::MakeProcessRoutine<&Module::ProcessDelay>());
                    FollowInput(m_in_pin->m_status);
                }
                break;
            default:
                break;
        }
        m_sleep_countdown = m_block_size + 2;
    }

    void OnReset() override {
        SEModule_base::OnReset();
        m_held = 0.0f;
    }

    void ProcessDelay(int32_t buffer_offset, int32_t sample_count) {
        if (m_settle_state == kSettled) return;
        if (m_settle_state == kSettling) {
            // Settled once a block's worth of the steady value stands in every sample of the
            // buffer: a host may start a block before the last one was full, so only a call
            // that reaches the block's end completes it. This call still writes in full.
            const bool counted_down = se::CountDownToSleep(m_sleep_countdown, sample_count);
            if (counted_down && buffer_offset + sample_count == m_block_size) m_settle_state = kSettled;
        }
        const float* in = m_in + buffer_offset;
        float* out = m_out + buffer_offset;
        out[0] = m_held;
        for (int32_t k = 1; k < sample_count; ++k) out[k] = in[k - 1];
        m_held = in[sample_count - 1];
    }

    void ProcessOff(int32_t buffer_offset, int32_t sample_count) {
        if (se::CountDownToSleep(m_sleep_countdown, sample_count)) CallHost(HC_SLEEP);
        float* out = m_out + buffer_offset;
        for (int32_t k = 0; k < sample_count; ++k) out[k] = 0.0f;
    }

private:
    // The output follows a streaming input at once, a settled one a sample later.
    void FollowInput(int32_t status) {
        if (status == PS_STREAMING) {
            m_settle_state = kStreaming;
            m_out_pin->TransmitStatus(SampleClock(), PS_STREAMING);
        } else {
            m_settle_state = kSettling;
            m_out_pin->TransmitStatus(SEClockAfter(SampleClock(), 1), PS_CHANGED_ONCE);
        }
    }

    float* m_in = nullptr;
    float* m_out = nullptr;
    float m_held = 0.0f;
    SEPin* m_out_pin = nullptr;
    SEPin* m_in_pin = nullptr;
    int32_t m_block_size = 0;
    int32_t m_sleep_countdown = 0;
    int32_t m_settle_state = kSettling;
    int16_t m_active = 0;
};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
