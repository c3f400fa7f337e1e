// A small module that keeps every rule `modhost validate` checks, and, built with one
// VALIDATE_FAULT_... definition, breaks exactly one of them, the way a real module might.
//
// Out follows In through a slew (coefficient (1 - |Slew|)^2 with |Slew| held to 1), Inverted
// negates it, Off is silent and sleeps once its zeros fill the host's buffer. Built with
// VALIDATE_RANDOM_AT_RESET, a faint dither joins the slew's output, its random sequence new
// at each MD_RESET, as the interface allows.
#include <algorithm>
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

#if defined(VALIDATE_FAULT_BOUNDARIES_RANGE_END)
// Slew spans 0 V to 8 V; its make-up gain has its pole at the top of the range.
constexpr const char* kSlewRange = "0,8";
#else
constexpr const char* kSlewRange = nullptr;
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
#if defined(VALIDATE_FAULT_REALTIME_FREE)
    ~Module() override { delete[] m_setup; }
#elif defined(VALIDATE_FAULT_ERROR_PATH_LEAKS)
    ~Module() override { delete[] m_table; }
#else
    ~Module() override = default;
#endif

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
            case kSlew:
                se::DescribePin(p, &m_slew, DR_IN, DT_FSAMPLE, NumberedName("Slew", 2), SlewDefault(), kSlewRange);
                return true;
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
#if defined(VALIDATE_FAULT_DESCRIPTIONS) || defined(VALIDATE_FAULT_DESCRIPTIONS_DEFAULT_AFTER_OPEN)
        m_opened = true;
#endif
#if defined(VALIDATE_FAULT_STATUS_HONESTY_NO_FIRST_STATUS) || defined(VALIDATE_FAULT_STATUS_HONESTY_FAR_STAMP)
        m_events = 0;
#endif
#if defined(VALIDATE_FAULT_RESET_AFTER_LONG_RUN)
        m_since_open = 0;
#endif
#if defined(VALIDATE_FAULT_REALTIME_FREE)
        delete[] m_setup;
        m_setup = new float[16]();  // scratch for the first call, freed once it has run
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
#if defined(VALIDATE_FAULT_LONG_LIFE)
        m_open_clock = SampleClock();
#endif
#if defined(VALIDATE_FAULT_LONG_RUN_LEVELS)
        m_envelope = 0.0f;
        m_last_in = 0.0f;
#endif
#if defined(VALIDATE_FAULT_ERROR_PATH_LEAKS)
        // A table for the rate, given up at a rate that is none, and lost with it.
        float* table = new float[1024]();
        if (!(SampleRate() > 0.0f)) return;
        delete[] m_table;
        m_table = table;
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

    void OnPinStatusChange(SEPin* changed) override {
        m_countdown = m_block_size + 2;
#if defined(VALIDATE_FAULT_EVENTS_STREAMS)
        // A new held In takes its first slew step at once, and the process routine takes it again.
        if (changed == GetPin(kIn) && changed->m_status != PS_STREAMING)
            m_level += Coefficient(GetPin(kSlew)->CurrentSample()) * (changed->CurrentSample() - m_level);
#else
        (void)changed;
#endif
        const bool off = m_mode == kOff;
#if defined(VALIDATE_FAULT_CHOICES_OUT_OF_LIST)
        // The routine of each mode from a table, trusting the host to send listed choices only.
        static constexpr ProcessRoutineRef kRoutines[] = {se::MakeProcessRoutine<&Module::ProcessSlew>(),
                                                          se::MakeProcessRoutine<&Module::ProcessSlew>(),
                                                          se::MakeProcessRoutine<&Module::ProcessOff>()};
        const ProcessRoutineRef routine = kRoutines[m_mode];
#elif defined(VALIDATE_FAULT_SUBNORMAL_COST)
        const ProcessRoutineRef routine = off ? se::MakeProcessRoutine<&Module::ProcessOff>()
                                              : ProcessRoutineRef{&ProcessInHostState, 0, 0};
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
#if defined(VALIDATE_FAULT_STATUS_STAMPS)
        // With Slew held at 0 the output is In itself, held when In is: reported a sample
        // late, as if it were delayed.
        m_follows = GetPin(kIn)->m_status != PS_STREAMING && GetPin(kSlew)->m_status != PS_STREAMING &&
                    GetPin(kSlew)->CurrentSample() == 0.0f;
        if (!off && m_follows) status = PS_CHANGED_ONCE;
#endif
#if defined(VALIDATE_FAULT_STATUS_HONESTY)
        // A held input is taken for a held output, though the slew still moves towards it.
        if (GetPin(kIn)->m_status != PS_STREAMING && GetPin(kSlew)->m_status != PS_STREAMING) status = PS_CHANGED_ONCE;
#endif
        int32_t stamp = SampleClock();
#if defined(VALIDATE_FAULT_HOST_CALLS)
        stamp -= 1;  // meant as "the sample the change came with"
#endif
#if defined(VALIDATE_FAULT_STATUS_STAMPS)
        if (!off && m_follows) stamp += 1;
#endif
#if defined(VALIDATE_FAULT_STATUS_HONESTY_FAR_STAMP)
        // Later news of a streaming output announced three blocks ahead, "to give the next
        // module time".
        if (m_events++ >= kInputs && status == PS_STREAMING && m_last_status == PS_STREAMING) stamp += 3 * m_block_size;
        m_last_status = status;
#endif
#if defined(VALIDATE_FAULT_STATUS_HONESTY_NO_FIRST_STATUS)
        // The statuses the host sends after the open are taken for its start-up noise.
        if (m_events++ < kInputs) return;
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
        float sign = m_mode == kInverted ? -1.0f : 1.0f;
#if defined(VALIDATE_FAULT_CHOICES_OUT_OF_LIST_FAR)
        // Choices past the list meant as octaves of gain, one per step past Off.
        sign = std::ldexp(sign, std::max(0, static_cast<int>(m_mode) - kOff));
#endif
#if defined(VALIDATE_FAULT_REALTIME_FREE)
        delete[] m_setup;
        m_setup = nullptr;
#endif
#if defined(VALIDATE_FAULT_RESET_AFTER_LONG_RUN)
        m_since_open += count;
#endif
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
#elif defined(VALIDATE_FAULT_BOUNDARIES_HALF)
            // A harder saturation, clipped outside +/-0.5: exactly +/-0.5 divides by zero.
            const float a = std::fabs(m_in[k]);
            const float in = a > 0.5f ? std::copysign(1.0f, m_in[k]) : m_in[k] / (1.0f - 2.0f * a);
#else
            const float in = m_in[k];
#endif
#if defined(VALIDATE_FAULT_SPECIAL_INPUTS)
            SE_CHECK(!std::isnan(in));
#endif
#if defined(VALIDATE_FAULT_STATUS_STAMPS)
            if (m_follows) Level() = in;
#endif
            Level() += Coefficient(m_slew[k]) * (in - Level());
            m_out[k] = sign * Level() * Gain();
#if defined(VALIDATE_RANDOM_AT_RESET)
            // A faint dither, 1 mV at most.
            m_noise = m_noise * 1664525u + 1013904223u;
            m_out[k] += 1e-4f * (static_cast<float>(m_noise >> 8) * (1.0f / 16777216.0f) - 0.5f);
#endif
#if defined(VALIDATE_FAULT_BOUNDARIES_RANGE_END)
            m_out[k] *= 0.8f / (0.8f - m_slew[k]);
#endif
#if defined(VALIDATE_FAULT_SUBNORMAL_COST)
            // A faint shimmer: a ghost cycle whose period settles among the subnormal numbers,
            // and stays there whatever the input, wrapped into one period.
            m_ghost = 0.5f * m_ghost + 1e-39f;
            if (m_ghost > 0.0f) m_out[k] += 1e-6f * std::fmod(1.0f, m_ghost) / m_ghost;
#endif
#if defined(VALIDATE_FAULT_LONG_RUN_LEVELS)
            // An envelope retriggered as In rises through 0 that adds each attack to what is
            // left of the last instead of restarting from it.
            if (m_last_in <= 0.0f && in > 0.0f) m_envelope += 4.0f;
            m_last_in = in;
            m_envelope *= 0.9999999f;
            m_out[k] += m_envelope;
#endif
#if defined(VALIDATE_FAULT_RESET_AFTER_LONG_RUN)
            // A DC blocker that engages once a run is long; no open disengages it or clears
            // its estimate.
            if (m_since_open > 5000) m_engaged = true;
            if (m_engaged) {
                m_dc += 0.001f * (m_out[k] - m_dc);
                m_out[k] -= m_dc;
            }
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
#if defined(VALIDATE_FAULT_LONG_LIFE)
        // Settled on a held In, once faded in: the output holds, and the module sleeps.
        const bool settled = GetPin(kIn)->m_status != PS_STREAMING && GetPin(kSlew)->m_status != PS_STREAMING &&
                             m_level == m_in[offset + count - 1] && Age() >= kFadeSamples;
        if (settled && se::CountDownToSleep(m_countdown, count)) CallHost(HC_SLEEP);
#endif
    }

#if defined(VALIDATE_FAULT_SUBNORMAL_COST)
    // An entry of its own, without the framework's floating-point state "to save two
    // instructions": the loop runs in whatever state the host's thread is in.
    static void SE_CALL ProcessInHostState(void* object, int32_t offset, int32_t count) {
        static_cast<Module*>(static_cast<SEModule_base*>(object))->ProcessSlew(offset, count);
    }
#endif

    void ProcessOff(int32_t offset, int32_t count) {
        if (se::CountDownToSleep(m_countdown, count)) CallHost(HC_SLEEP);
        for (int32_t k = offset; k < offset + count; ++k) m_out[k] = 0.0f;
    }

private:
    static constexpr int kInputs = 3;  // In, Slew, Mode: each gets a status after the open

    const char* SlewDefault() const {
#if defined(VALIDATE_FAULT_DESCRIPTIONS_DEFAULT_AFTER_OPEN)
        return m_opened ? "5" : "0";  // the default of the settings the object opened with
#else
        return "0";
#endif
    }

#if defined(VALIDATE_FAULT_LONG_LIFE)
    static constexpr int32_t kFadeSamples = 4800;
    int32_t Age() { return static_cast<int32_t>(static_cast<uint32_t>(SampleClock()) - static_cast<uint32_t>(m_open_clock)); }
#endif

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
#if defined(VALIDATE_FAULT_LONG_LIFE)
        // A fade-in after the open, timed by the age in 32 bits, which turns negative after
        // 2^31 samples.
        const int32_t age = Age();
        if (age < kFadeSamples) gain *= static_cast<float>(age) / kFadeSamples;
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
#if defined(VALIDATE_FAULT_DESCRIPTIONS) || defined(VALIDATE_FAULT_DESCRIPTIONS_DEFAULT_AFTER_OPEN)
    bool m_opened = false;
#endif
#if defined(VALIDATE_FAULT_DESCRIPTIONS)
    float* m_spare = nullptr;
#endif
#if defined(VALIDATE_FAULT_STATUS_HONESTY_NO_FIRST_STATUS) || defined(VALIDATE_FAULT_STATUS_HONESTY_FAR_STAMP)
    int m_events = 0;
    int32_t m_last_status = PS_STATIC;
#endif
#if defined(VALIDATE_FAULT_RESET_AFTER_LONG_RUN)
    int32_t m_since_open = 0;
    bool m_engaged = false;
    float m_dc = 0.0f;
#endif
#if defined(VALIDATE_FAULT_REALTIME_FREE)
    float* m_setup = nullptr;
#endif
#if defined(VALIDATE_FAULT_STATUS_STAMPS)
    bool m_follows = false;
#endif
#if defined(VALIDATE_FAULT_ERROR_PATH_LEAKS)
    float* m_table = nullptr;
#endif
#if defined(VALIDATE_FAULT_LONG_LIFE)
    int32_t m_open_clock = 0;
#endif
#if defined(VALIDATE_FAULT_SUBNORMAL_COST)
    float m_ghost = 0.0f;
#endif
#if defined(VALIDATE_FAULT_LONG_RUN_LEVELS)
    float m_envelope = 0.0f;
    float m_last_in = 0.0f;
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
