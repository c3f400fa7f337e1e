// The cross mixer module: pins, law selection, output status and sleep; gains live in mix_laws.h.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"
#include "se_sdk2/sleep_countdown.h"
#include "x_mix/mix_laws.h"
#include "x_mix/mix_render.h"

namespace {

enum PinIndex : int32_t {
    kSignalAPin = 0,
    kSignalBPin = 1,
    kMixPin = 2,
    kOutPin = 3,
    kMixModePin = 4,
    kActivePin = 5,
};

// Mix Mode choices; values 0 to 5 index the routine table directly.
constexpr int16_t kModeOff = 5;
constexpr int32_t kModeCount = 6;
// The entry the routine check installs when the mixer is switched off.
constexpr int32_t kSwitchedOffEntry = 6;

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* host_value) : SEModule_base(callback, host_value) {}
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override;
    void Open() override;
    void OnPinStatusChange(SEPin* pin) override;

    template <class Law>
    void Mix(int32_t buffer_offset, int32_t sample_count);
    void MixOff(int32_t buffer_offset, int32_t sample_count);

private:
    void InstallMixMode();
    void InstallRoutine();

    float* m_signal_a_in = nullptr;
    float* m_signal_b_in = nullptr;
    float* m_out = nullptr;
    float* m_mix_in = nullptr;
    SEPin* m_out_pin = nullptr;
    int32_t m_block_size = 0;
    int32_t m_sleep_countdown = 0;
    int32_t m_sleep_enabled = 0;
    int32_t m_mix_streaming = 0;
    int32_t m_signal_a_streaming = 0;
    int32_t m_signal_b_streaming = 0;
    // A host that holds no pin for a choice leaves the module on its default.
    int16_t m_mix_mode = 0;
    int16_t m_active = 1;
};

// Indexed by Mix Mode; the last entry is the switched-off routine.
constexpr ProcessRoutineRef kRoutines[] = {
    se::MakeProcessRoutine<&Module::Mix<x_mix::BalancedLaw>>(),  // MixBalanced
    se::MakeProcessRoutine<&Module::Mix<x_mix::AnalogueLaw>>(),  // MixAnalogue
    se::MakeProcessRoutine<&Module::Mix<x_mix::Peak1Law>>(),     // MixPeak1
    se::MakeProcessRoutine<&Module::Mix<x_mix::Peak2Law>>(),     // MixPeak2
    se::MakeProcessRoutine<&Module::Mix<x_mix::Peak3Law>>(),     // MixPeak3
    se::MakeProcessRoutine<&Module::MixOff>(),
    se::MakeProcessRoutine<&Module::MixOff>(),
};
static_assert(std::size(kRoutines) == kSwitchedOffEntry + 1);

bool Module::GetPinProperties(int32_t index, SEPinProperties* p) {
    switch (index) {
        case kSignalAPin:
            se::DescribePin(p, &m_signal_a_in, DR_IN, DT_FSAMPLE, "Signal_A", "0");
            return true;
        case kSignalBPin:
            se::DescribePin(p, &m_signal_b_in, DR_IN, DT_FSAMPLE, "Signal_B", "0");
            return true;
        case kMixPin:
            // The extra text is the range the host shows for the control: -5 V to +5 V.
            se::DescribePin(p, &m_mix_in, DR_IN, DT_FSAMPLE, "Mix +/-5", "0.00", "5,-5,5,-5");
            return true;
        case kOutPin:
            se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out");
            return true;
        case kMixModePin:
            se::DescribePin(p, &m_mix_mode, DR_IN, DT_ENUM, "Mix Mode", "0",
                            "Balanced,Analogue,Peak1,Peak2,Peak3,OFF");
            return true;
        case kActivePin:
            se::DescribePin(p, &m_active, DR_IN, DT_ENUM, "Active", "1", "OFF,ON");
            return true;
        default:
            return false;
    }
}

void Module::Open() {
    SEModule_base::Open();
    m_out_pin = GetPin(kOutPin);
    m_block_size = BlockSize();
    // Without the choice pins no event for them ever comes: the routine follows the
    // module's own values from the start.
    if (m_pin_count <= kActivePin) InstallRoutine();
}

// A Mix Mode outside the choice list leaves the current routine as it is.
void Module::InstallMixMode() {
    if (m_mix_mode >= 0 && m_mix_mode < kModeCount) SetProcessRoutine(kRoutines[m_mix_mode]);
}

// The routine for the current choices; the switched-off one whatever Mix Mode says when
// Active is OFF.
void Module::InstallRoutine() {
    if (m_active == 0 || m_mix_mode == kModeOff) {
        SetProcessRoutine(kRoutines[kSwitchedOffEntry]);
    } else {
        InstallMixMode();
    }
}

void Module::OnPinStatusChange(SEPin* pin) {
    const int32_t streaming = pin->m_status == PS_STREAMING ? 1 : 0;
    switch (pin->m_index) {
        case kSignalAPin: m_signal_a_streaming = streaming; break;
        case kSignalBPin: m_signal_b_streaming = streaming; break;
        case kMixPin: m_mix_streaming = streaming; break;
        case kMixModePin: InstallMixMode(); break;
        case kActivePin:
            if (m_active != 0) InstallMixMode();
            break;
        default: break;
    }

    int32_t status = PS_CHANGED_ONCE;
    if (m_active == 0 || m_mix_mode == kModeOff) {
        SetProcessRoutine(kRoutines[kSwitchedOffEntry]);
    } else if (m_signal_a_streaming || m_signal_b_streaming || m_mix_streaming) {
        status = PS_STREAMING;
    }
    m_out_pin->TransmitStatus(SampleClock(), status);
    m_sleep_enabled = status == PS_STREAMING ? 0 : 1;
    m_sleep_countdown = m_block_size;
}

template <class Law>
void Module::Mix(int32_t buffer_offset, int32_t sample_count) {
    if (m_sleep_enabled && se::CountDownToSleep(m_sleep_countdown, sample_count)) CallHost(HC_SLEEP);
    const float* signal_a = m_signal_a_in + buffer_offset;
    const float* signal_b = m_signal_b_in + buffer_offset;
    const float* mix = m_mix_in + buffer_offset;
    float* out = m_out + buffer_offset;
    if (m_mix_streaming) {
        x_mix::MixWithControlStream<Law>(signal_a, signal_b, mix, out, sample_count);
    } else {
        x_mix::MixWithFixedControl<Law>(signal_a, signal_b, mix[0], out, sample_count);
    }
}

void Module::MixOff(int32_t buffer_offset, int32_t sample_count) {
    std::fill_n(m_out + buffer_offset, sample_count, 0.0f);
    if (se::CountDownToSleep(m_sleep_countdown, sample_count)) CallHost(HC_SLEEP);
}

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

constexpr const char kDescription[] =
    "X-Mix : Signal Cross Mixing\n"
    "Ver:2.0  Written by the module collection's developers\n"
    "\n"
    "Features:\n"
    "Mix Modes:-\n"
    "   Balanced\n"
    "   Analogue\n"
    "   Peak1: Linear Rolloff\n"
    "   Peak2: Fast Analogue Rolloff\n"
    "   Peak3: Slow Analogue Rolloff\n"
    "Active ON/OFF switch\n"
    "\n"
    "Terms of use: MIT licence (see the LICENSE file that comes with the module).";

const se::ModuleTexts kTexts{"ZR_X_Mix", "X_Mix_ZR2004", kDescription};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
