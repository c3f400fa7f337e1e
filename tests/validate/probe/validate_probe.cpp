// A small module that keeps every rule `modhost validate` checks, and, built with one
// VALIDATE_FAULT_... definition, breaks exactly one of them, the way a real module might.
//
// Out follows In through a slew (coefficient (1 - |Slew|)^2 with |Slew| held to 1), Inverted
// negates it, Off is silent and sleeps once its zeros fill the host's buffer. Built with
// VALIDATE_RANDOM_AT_RESET, a faint dither joins the slew's output, its random sequence new
// at each MD_RESET, as the interface allows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#if defined(VALIDATE_FAULT_FP_STATE)
#include <xmmintrin.h>
#endif

#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_contract.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"
#include "se_sdk2/sleep_countdown.h"

namespace {

constexpr se::ModuleTexts kTexts{"Validate_Probe", "Validate_Probe_Test", "A module for the validator's tests"};

enum Pin { kIn = 0, kSlew = 1, kOut = 2, kMode = 3 };
enum Mode : int16_t { kPlain = 0, kInverted = 1, kOff = 2 };

#if defined(VALIDATE_FAULT_PIN_DESCRIPTIONS)
constexpr const char* kModeDefault = "3";  // one past the list
#else
constexpr const char* kModeDefault = "0";
#endif

#if defined(VALIDATE_FAULT_PIN_DESCRIPTIONS_EMPTY_NAME)
constexpr const char* kInName = "";  // a label left for later
#else
constexpr const char* kInName = "In";
#endif

#if defined(VALIDATE_FAULT_DETERMINISM)
float g_level = 0.0f;  // shared by every object and never reset
#endif
#if defined(VALIDATE_FAULT_THREADS)
// A gain curve (all ones, for now) built by the first object that opens, for every object.
constexpr int kCurvePoints = 1 << 16;
volatile bool g_curve_built = false;
float g_curve[kCurvePoints];
void BuildCurve() {
    if (g_curve_built) return;
    g_curve_built = true;
    for (int k = 0; k < kCurvePoints; ++k) g_curve[k] = std::sqrt(1.0f + 1e-9f * std::sin(static_cast<float>(k)));
}
#endif
#if defined(VALIDATE_FAULT_PIN_NAMES)
// The numbered inputs' names, printed into one buffer.
char g_name[16];
const char* NumberedName(const char*, int number) {
    std::snprintf(g_name, sizeof g_name, "Input %d", number);
    return g_name;
}
#else
const char* NumberedName(const char* name, int) { return name; }
#endif
#if defined(VALIDATE_FAULT_GUARD_PAGES)
volatile float g_peeked = 0.0f;
#endif
#if defined(VALIDATE_FAULT_ENUM_CHOICES)
volatile bool g_spin = true;
#endif

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
#if defined(VALIDATE_FAULT_DESCRIPTIONS)
        // A spare pin meant for a later version, described only once the object is open.
        if (index == 4 && m_opened) {
            se::DescribePin(p, &m_spare, DR_IN, DT_FSAMPLE, "Spare", "0");
            return true;
        }
#endif
        switch (index) {
            case kIn: se::DescribePin(p, &m_in, DR_IN, DT_FSAMPLE, NumberedName(kInName, 1), "0"); return true;
            case kSlew: se::DescribePin(p, &m_slew, DR_IN, DT_FSAMPLE, NumberedName("Slew", 2), "0"); return true;
            case kOut: se::DescribePin(p, &m_out, DR_OUT, DT_FSAMPLE, "Out"); return true;
            case kMode: se::DescribePin(p, &m_mode, DR_IN, DT_ENUM, "Mode", kModeDefault, "Plain,Inverted,Off"); return true;
            default: return false;
        }
    }

    void Open() override {
        SEModule_base::Open();
        m_block_size = BlockSize();
        m_out_pin = GetPin(kOut);
        m_level = 0.0f;
        m_countdown = m_block_size + 2;
#if defined(VALIDATE_FAULT_DESCRIPTIONS)
        m_opened = true;
#endif
#if defined(VALIDATE_FAULT_LONG_RUN)
        m_drift = 1.0f;
#endif
#if defined(VALIDATE_RANDOM_AT_RESET)
        m_noise = m_noise_seed;
#endif
#if defined(VALIDATE_FAULT_THREADS)
        BuildCurve();
        m_curve_at = 0;
#endif
#if defined(VALIDATE_FAULT_LOCALE)
        // A make-up gain of twice a trim kept as text, read back with the locale's decimal point.
        m_trim = std::strtof("0.5", nullptr);
#endif
#if defined(VALIDATE_FAULT_SMALL_STACK)
        // A scratch table for the slew's first block, on the stack: 1 MiB.
        volatile float scratch[256 * 1024];
        for (int k = 0; k < 256 * 1024; ++k) scratch[k] = 0.0f;
        m_level = scratch[m_block_size % 1024];
#endif
#if defined(VALIDATE_FAULT_RATE_CHANGES)
        // A smoothing step for 44.1 kHz, worked out when the object first opens.
        if (m_rate_step == 0.0f) m_rate_step = 44100.0f / SampleRate();
#endif
#if defined(VALIDATE_FAULT_COST)
        m_tremolo = 0.0f;
#endif
#if defined(VALIDATE_FAULT_LEAKS)
        m_scratch = new float[64];  // a scratch buffer per open that nobody frees
        m_scratch[0] = 0.0f;
#endif
#if defined(VALIDATE_FAULT_SAMPLE_RATES)
        // A de-emphasis gain whose pole nobody noticed lies at a common rate.
        m_gain = 1.0f / (1.0f - 16000.0f / SampleRate());
#endif
#if defined(VALIDATE_FAULT_BLOCK_SIZES)
        // A fade-in across the first block, whose step assumes a block of two samples or more.
        m_ramp_step = 1.0f / static_cast<float>(m_block_size - 1);
        m_faded = 0;
#endif
#if defined(VALIDATE_FAULT_CLOCK_WRAP)
        m_started = false;
#endif
    }

    void OnReset() override {
        SEModule_base::OnReset();
#if defined(VALIDATE_RANDOM_AT_RESET)
        // A new random sequence at each reset; an open restarts the current one.
        m_noise_seed = m_noise_seed * 747796405u + 2891336453u;
        m_noise = m_noise_seed;
#endif
#if defined(VALIDATE_FAULT_RESET)
        m_level *= 0.5f;  // a soft reset, to spare the listener a click
#else
        m_level = 0.0f;
#endif
    }

    void OnPinStatusChange(SEPin*) override {
        m_countdown = m_block_size + 2;
        const bool off = m_mode == kOff;
#if defined(VALIDATE_FAULT_CHOICES_OUT_OF_LIST)
        // The routine of each mode from a table, trusting the host to send listed choices only.
        static constexpr ProcessRoutineRef kRoutines[] = {se::MakeProcessRoutine<&Module::ProcessSlew>(),
                                                          se::MakeProcessRoutine<&Module::ProcessSlew>(),
                                                          se::MakeProcessRoutine<&Module::ProcessOff>()};
        const ProcessRoutineRef routine = kRoutines[m_mode];
#else
        const ProcessRoutineRef routine = off ? se::MakeProcessRoutine<&Module::ProcessOff>()
                                              : se::MakeProcessRoutine<&Module::ProcessSlew>();
#endif
#if defined(VALIDATE_FAULT_ROUTINE_CHANGES)
        // Installs the routine in the record by hand, without telling the host.
        m_process_routine = routine;
        m_record.process = routine.entry;
#else
        SetProcessRoutine(routine);
#endif
        int32_t status = off ? PS_CHANGED_ONCE : PS_STREAMING;
#if defined(VALIDATE_FAULT_STATUS_HONESTY)
        // A held input is taken for a held output, though the slew still moves towards it.
        if (GetPin(kIn)->m_status != PS_STREAMING && GetPin(kSlew)->m_status != PS_STREAMING) status = PS_CHANGED_ONCE;
#endif
        int32_t stamp = SampleClock();
#if defined(VALIDATE_FAULT_HOST_CALLS)
        stamp -= 1;  // meant as "the sample the change came with"
#endif
#if defined(VALIDATE_FAULT_HOST_CALLS_INPUT_STATUS)
        GetPin(kIn)->TransmitStatus(stamp, PS_CHANGED_ONCE);  // the pin that changed, not the output
#endif
#if defined(VALIDATE_FAULT_CLOCK_WRAP)
        // The age of the module in 64 bits from clocks that were never meant to be subtracted so.
        if (!m_started) m_first_clock = SampleClock();
        m_started = true;
        m_fade = static_cast<int64_t>(SampleClock()) - m_first_clock < 32 ? 0.5f : 1.0f;
#endif
#if defined(VALIDATE_FAULT_HOST_CALLS_UNKNOWN_STATUS)
        constexpr int32_t kSettling = 3;  // a status of its own, for "about to settle"
        if (off) status = kSettling;
#endif
        m_out_pin->TransmitStatus(stamp, status);
    }

    void ProcessSlew(int32_t offset, int32_t count) {
        const float sign = m_mode == kInverted ? -1.0f : 1.0f;
#if defined(VALIDATE_FAULT_ENUM_CHOICES)
        while (m_mode == kInverted && g_spin) {
        }
#endif
#if defined(VALIDATE_FAULT_GUARD_PAGES)
        g_peeked = m_in[offset - 1];  // the sample before the call, though it is not the call's
#endif
#if defined(VALIDATE_FAULT_SLEEP)
        CallHost(HC_SLEEP);  // its settings have settled, though its input has not
#endif
#if defined(VALIDATE_FAULT_HOST_CALLS_FROM_PROCESS)
        if (SampleClock() < 0) return;  // the clock asked for in the audio routine
#endif
#if defined(VALIDATE_FAULT_BLOCK_SPLIT)
        // One step of the slew per call instead of per sample.
        m_level += Coefficient(m_slew[offset]) * (m_in[offset] - m_level);
        for (int32_t k = offset; k < offset + count; ++k) m_out[k] = sign * m_level;
        return;
#endif
#if defined(VALIDATE_FAULT_CANARY)
        // Writes the buffer from its start, not from the call's first sample.
        offset = 0;
#endif
        for (int32_t k = offset; k < offset + count; ++k) {
#if defined(VALIDATE_FAULT_BOUNDARIES)
            // Soft saturation, clipped outside +/-1: exactly +/-1 divides by zero.
            const float a = std::fabs(m_in[k]);
            const float in = a > 1.0f ? std::copysign(1.0f, m_in[k]) : m_in[k] / (1.0f - a);
#else
            const float in = m_in[k];
#endif
#if defined(VALIDATE_FAULT_SPECIAL_INPUTS)
            SE_CHECK(!std::isnan(in));
#endif
            Level() += Coefficient(m_slew[k]) * (in - Level());
            m_out[k] = sign * Level() * Gain();
#if defined(VALIDATE_RANDOM_AT_RESET)
            // A faint dither, 1 mV at most.
            m_noise = m_noise * 1664525u + 1013904223u;
            m_out[k] += 1e-4f * (static_cast<float>(m_noise >> 8) * (1.0f / 16777216.0f) - 0.5f);
#endif
#if defined(VALIDATE_FAULT_LONG_RUN)
            // A make-up gain meant to creep towards 1 that creeps away from it instead.
            m_drift *= 1.0005f;
            m_out[k] *= m_drift;
#endif
#if defined(VALIDATE_FAULT_COST)
            // A faint tremolo, 2^(10 |In|) cycles per sample, wrapped one cycle at a time: at
            // 10 V that is 1024 steps for every sample.
            m_tremolo += std::exp2(10.0f * std::fmin(std::fabs(in), 1.0f));
            while (m_tremolo >= 1.0f) m_tremolo -= 1.0f;
            m_out[k] *= 1.0f + 1e-6f * m_tremolo;
#endif
        }
#if defined(VALIDATE_FAULT_REALTIME)
        m_history.push_back(m_out[offset]);  // grows on the heap, in the audio thread
#endif
    }

    void ProcessOff(int32_t offset, int32_t count) {
        if (se::CountDownToSleep(m_countdown, count)) CallHost(HC_SLEEP);
        for (int32_t k = offset; k < offset + count; ++k) m_out[k] = 0.0f;
    }

private:
    static float Coefficient(float slew) {
#if defined(VALIDATE_FAULT_FINITE_OUTPUT)
        const float s = std::fabs(slew);  // not held to 1: above 2.414 the slew diverges
#else
        const float s = std::fmin(std::fabs(slew), 1.0f);
#endif
        return (1.0f - s) * (1.0f - s);
    }

    float& Level() {
#if defined(VALIDATE_FAULT_DETERMINISM)
        return g_level;
#else
        return m_level;
#endif
    }

    float Gain() {
        float gain = 1.0f;
#if defined(VALIDATE_FAULT_THREADS)
        gain *= g_curve[kCurvePoints - 1 - m_curve_at++ % kCurvePoints];
#endif
#if defined(VALIDATE_FAULT_LOCALE)
        gain *= 2.0f * m_trim;
#endif
#if defined(VALIDATE_FAULT_RATE_CHANGES)
        gain *= 1.0f / (1.0f + m_rate_step);
#endif
#if defined(VALIDATE_FAULT_SAMPLE_RATES)
        gain *= m_gain;
#endif
#if defined(VALIDATE_FAULT_BLOCK_SIZES)
        const float ramp = static_cast<float>(m_faded++) * m_ramp_step;
        gain *= ramp > 1.0f ? 1.0f : ramp;
#endif
#if defined(VALIDATE_FAULT_CLOCK_WRAP)
        gain *= m_fade;
#endif
        return gain;
    }

    float* m_in = nullptr;
    float* m_slew = nullptr;
    float* m_out = nullptr;
    int16_t m_mode = kPlain;
    SEPin* m_out_pin = nullptr;
    int32_t m_block_size = 0;
    int32_t m_countdown = 0;
    float m_level = 0.0f;
#if defined(VALIDATE_FAULT_SAMPLE_RATES)
    float m_gain = 1.0f;
#endif
#if defined(VALIDATE_FAULT_BLOCK_SIZES)
    float m_ramp_step = 0.0f;
    int32_t m_faded = 0;
#endif
#if defined(VALIDATE_FAULT_REALTIME)
    std::vector<float> m_history;
#endif
#if defined(VALIDATE_FAULT_DESCRIPTIONS)
    bool m_opened = false;
    float* m_spare = nullptr;
#endif
#if defined(VALIDATE_FAULT_LONG_RUN)
    float m_drift = 1.0f;
#endif
#if defined(VALIDATE_FAULT_COST)
    float m_tremolo = 0.0f;
#endif
#if defined(VALIDATE_FAULT_LEAKS)
    float* m_scratch = nullptr;
#endif
#if defined(VALIDATE_FAULT_THREADS)
    uint32_t m_curve_at = 0;
#endif
#if defined(VALIDATE_RANDOM_AT_RESET)
    uint32_t m_noise_seed = 1;
    uint32_t m_noise = 1;
#endif
#if defined(VALIDATE_FAULT_LOCALE)
    float m_trim = 0.5f;
#endif
#if defined(VALIDATE_FAULT_RATE_CHANGES)
    float m_rate_step = 0.0f;
#endif
#if defined(VALIDATE_FAULT_FP_STATE)
    // Flush-to-zero and denormals-are-zero for the slew's tail, set when the object is made
    // and never handed back.
    [[maybe_unused]] bool m_flushing = (_mm_setcsr(_mm_getcsr() | 0x8040), true);
#endif
#if defined(VALIDATE_FAULT_CLOCK_WRAP)
    bool m_started = false;
    int64_t m_first_clock = 0;
    float m_fade = 1.0f;
#endif
};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

#if defined(VALIDATE_FAULT_ENTRY_POINTS)
// Fills the description for any index, as if the library held a module at every one.
SE_EXPORT int32_t getModuleProperties(int32_t, ModuleProperties* properties) {
    return ::se::FillModuleProperties(kTexts, 0, properties);
}
SE_EXPORT void* makeModule(int32_t index, int32_t kind, HostCallback callback, void* host_value) {
    return ::se::MakeModule<Module, GuiModule>(index, kind, callback, host_value);
}
#else
SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
#endif
