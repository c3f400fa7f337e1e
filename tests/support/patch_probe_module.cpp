// A module for patch tests whose outputs show what the host did: the clock of every sample,
// the clock and value of the last input event, or the number of process calls.
#include <climits>

#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"

namespace {

constexpr se::ModuleTexts kTexts{"Patch_Probe", "Patch_Probe_Test", "Shows how the host drives a patch"};

enum Pin { kIn = 0, kOut = 1, kMode = 2, kLevel = 3, kStatus = 4 };

// Clock: Out is each sample's clock, Level copies In; the output streams.
// Stamp: one sample after an In event, Out holds its clock, Level the In value then and
//        Status the status it carried; the output is reported as changed at that sample.
// Calls: Out is the number of process calls so far; sleeps like a settled module.
// Idle:  does nothing at all, so what a host spends on it is the host's own cost.
enum Mode { kClock = 0, kStamp = 1, kCalls = 2, kIdle = 3 };

struct Stamp {
    float clock = -1.0f;
    float level = 0.0f;
    float status = -1.0f;
};

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
        switch (index) {
            case kIn: se::DescribePin(p, &m_in, DR_IN, DT_FSAMPLE, "In", "0"); return true;
            case kOut: se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out"); return true;
            case kMode: se::DescribePin(p, &m_mode, DR_IN, DT_ENUM, "Mode", "0", "Clock,Stamp,Calls,Idle"); return true;
            case kLevel: se::DescribePin(p, &m_level, DR_OUT, DT_FSAMPLE, "Level"); return true;
            case kStatus: se::DescribePin(p, &m_status, DR_OUT, DT_FSAMPLE, "Status"); return true;
            default: return false;
        }
    }

    void Open() override {
        SEModule_base::Open();
        m_block_size = BlockSize();
        m_out_pin = GetPin(kOut);
        m_calls = 0;
        m_countdown = m_block_size + 2;
    }

    void OnPinStatusChange(SEPin* pin) override {
        m_countdown = m_block_size + 2;
        const int32_t now = SampleClock();
        if (pin->m_index == kMode) {
            static constexpr ProcessRoutineRef kRoutines[] = {
                se::MakeProcessRoutine<&Module::ProcessClock>(),
                se::MakeProcessRoutine<&Module::ProcessStamp>(),
                se::MakeProcessRoutine<&Module::ProcessCalls>(),
                se::MakeProcessRoutine<&Module::ProcessIdle>(),
            };
            SetProcessRoutine(kRoutines[m_mode >= kClock && m_mode <= kIdle ? m_mode : int16_t{kClock}]);
            if (m_mode == kClock) m_out_pin->TransmitStatus(now, PS_STREAMING);
        }
        if (pin->m_index == kIn && m_mode == kStamp) {
            if (m_pending_at <= now) m_current = m_pending;
            m_pending = Stamp{static_cast<float>(now), pin->CurrentSample(), static_cast<float>(pin->m_status)};
            m_pending_at = now + 1;
            m_out_pin->TransmitStatus(now + 1, PS_CHANGED_ONCE);
        }
    }

    void ProcessClock(int32_t offset, int32_t count) {
        const int32_t start = SampleClock();
        for (int32_t k = 0; k < count; ++k) {
            m_out[offset + k] = static_cast<float>(start + k);
            m_level[offset + k] = m_in[offset + k];
            m_status[offset + k] = PS_STREAMING;
        }
    }

    void ProcessStamp(int32_t offset, int32_t count) {
        const int32_t start = SampleClock();
        for (int32_t k = 0; k < count; ++k) {
            if (start + k >= m_pending_at) {
                m_current = m_pending;
                m_pending_at = INT32_MAX;
            }
            m_out[offset + k] = m_current.clock;
            m_level[offset + k] = m_current.level;
            m_status[offset + k] = m_current.status;
        }
    }

    void ProcessCalls(int32_t offset, int32_t count) {
        ++m_calls;
        for (int32_t k = 0; k < count; ++k) {
            m_out[offset + k] = static_cast<float>(m_calls);
            m_level[offset + k] = 0.0f;
            m_status[offset + k] = 0.0f;
        }
        m_countdown -= count;
        if (m_countdown <= 0) CallHost(HC_SLEEP);
    }

    void ProcessIdle(int32_t, int32_t) {}

private:
    float* m_in = nullptr;
    float* m_out = nullptr;
    float* m_level = nullptr;
    float* m_status = nullptr;
    SEPin* m_out_pin = nullptr;
    int32_t m_block_size = 0;
    int32_t m_countdown = 0;
    int32_t m_calls = 0;
    Stamp m_current;
    Stamp m_pending;
    int32_t m_pending_at = INT32_MAX;
    int16_t m_mode = kClock;
};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
