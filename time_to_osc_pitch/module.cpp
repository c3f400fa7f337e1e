// The period-to-pitch module: pins, routine choice, output status and sleep; maths in pitch_conversion.h.
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/fp_state.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"
#include "se_sdk2/sleep_countdown.h"
#include "time_to_osc_pitch/conversion_render.h"
#include "time_to_osc_pitch/pitch_conversion.h"

namespace {

using time_to_osc_pitch::PitchScale;
using time_to_osc_pitch::TimeUnit;

enum PinIndex : int32_t {
    kTimePin = 0,
    kPitchPin = 1,
    kPitchModePin = 2,
    kTimeModePin = 3,
};

constexpr int16_t kPitchModeCount = 3;

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* host_value) : SEModule_base(callback, host_value) {}
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override;
    void Open() override;
    void OnPinStatusChange(SEPin* pin) override;

    template <PitchScale S, TimeUnit U>
    void Convert(int32_t buffer_offset, int32_t sample_count);

private:
    void InstallConversion();

    float* m_time_in = nullptr;
    float* m_pitch_out = nullptr;
    int32_t m_input_status = PS_CHANGED_ONCE;
    int32_t m_block_size = 0;
    int32_t m_sleep_countdown = 0;
    int32_t m_sleep_enabled = 0;
    SEPin* m_out_pin = nullptr;
    int16_t m_pitch_mode = 0;
    int16_t m_time_mode = 0;
};

// Indexed by Pitch Mode * 2 + Time Mode (0 seconds, 1 milliseconds).
constexpr ProcessRoutineRef kRoutines[] = {
    se::MakeProcessRoutine<&Module::Convert<PitchScale::kOctave, TimeUnit::kSeconds>>(),
    se::MakeProcessRoutine<&Module::Convert<PitchScale::kOctave, TimeUnit::kMilliseconds>>(),
    se::MakeProcessRoutine<&Module::Convert<PitchScale::kKhz, TimeUnit::kSeconds>>(),
    se::MakeProcessRoutine<&Module::Convert<PitchScale::kKhz, TimeUnit::kMilliseconds>>(),
    se::MakeProcessRoutine<&Module::Convert<PitchScale::kHz, TimeUnit::kSeconds>>(),
    se::MakeProcessRoutine<&Module::Convert<PitchScale::kHz, TimeUnit::kMilliseconds>>(),
};
static_assert(std::size(kRoutines) == kPitchModeCount * 2);

bool Module::GetPinProperties(int32_t index, SEPinProperties* p) {
    switch (index) {
        case kTimePin:
            se::DescribePin(p, &m_time_in, DR_IN, DT_FSAMPLE, "Time");
            return true;
        case kPitchPin:
            se::DescribePin(p, &m_pitch_out, DR_OUT, DT_FSAMPLE, "OSC PITCH");
            return true;
        case kPitchModePin:
            se::DescribePin(p, &m_pitch_mode, DR_IN, DT_ENUM, "Pitch Mode", "0", "Oct,Khz,Hz");
            return true;
        case kTimeModePin:
            se::DescribePin(p, &m_time_mode, DR_IN, DT_ENUM, "Time Mode", "0", "(s),(ms)");
            return true;
        default:
            return false;
    }
}

void Module::Open() {
    SEModule_base::Open();
    m_block_size = BlockSize();
    m_out_pin = GetPin(kPitchPin);
    // Without the mode pins no event for them ever comes: the routine follows the
    // module's own values (the defaults) from the start.
    if (m_pin_count <= kTimeModePin) InstallConversion();
}

// A Pitch Mode outside its choice list has no routine: the current one stays.
void Module::InstallConversion() {
    if (m_pitch_mode < 0 || m_pitch_mode >= kPitchModeCount) return;
    const int32_t milliseconds = m_time_mode != 0 ? 1 : 0;
    SetProcessRoutine(kRoutines[m_pitch_mode * 2 + milliseconds]);
}

void Module::OnPinStatusChange(SEPin* pin) {
    if (pin->m_index == kPitchModePin || pin->m_index == kTimeModePin) InstallConversion();

    // Any input that does not stream is reported as having changed once, so the host takes
    // the new value; a status outside the known ones is not passed on.
    m_input_status = GetPin(kTimePin)->m_status == PS_STREAMING ? PS_STREAMING : PS_CHANGED_ONCE;
    m_out_pin->TransmitStatus(SampleClock(), m_input_status);
    m_sleep_enabled = m_input_status < PS_STREAMING ? 1 : 0;
    m_sleep_countdown = m_block_size;
}

// The Oct law takes its logarithm from the C runtime, which on 32-bit x86 computes on the x87
// at whatever precision and rounding the host left there.
template <PitchScale S>
using ConversionState = std::conditional_t<S == PitchScale::kOctave, se::RuntimeMathState, se::NoFpChange>;

template <PitchScale S, TimeUnit U>
void Module::Convert(int32_t buffer_offset, int32_t sample_count) {
    using Conversion = time_to_osc_pitch::Conversion<S, U>;
    [[maybe_unused]] const ConversionState<S> state;
    if (m_sleep_enabled && se::CountDownToSleep(m_sleep_countdown, sample_count)) CallHost(HC_SLEEP);
    const float* time = m_time_in + buffer_offset;
    float* pitch = m_pitch_out + buffer_offset;
    if (m_input_status == PS_STREAMING) {
        time_to_osc_pitch::ConvertEachSample<Conversion>(time, pitch, sample_count);
    } else {
        time_to_osc_pitch::ConvertOnce<Conversion>(time[0], pitch, sample_count);
    }
}

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

constexpr const char kDescription[] =
    "Time (s) or (ms) to Osc Pitch Conversion\n"
    "Ver:2.0  Written by the module collection's developers\n"
    "\n"
    "Used for setting Oscillator Pitch\n"
    "Suitable for BPM->LFO's or Audible Range Oscillators\n"
    "\n"
    "Option for Oct, Khz or Hz Osc Pitch scaling\n"
    "\n"
    "Terms of use: MIT licence (see the LICENSE file that comes with the module).";

const se::ModuleTexts kTexts{"ZR_Time_to_OscPitch", "Time_OscPitch_MATH_ZR2003", kDescription};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
