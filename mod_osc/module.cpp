// The modulation oscillator module: pins, set-up, mode control and its process routines.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "mod_osc/description.h"
#include "mod_osc/increments.h"
#include "mod_osc/passes.h"
#include "mod_osc/phase_input.h"
#include "mod_osc/random.h"
#include "mod_osc/render_loop.h"
#include "mod_osc/shape_context.h"
#include "mod_osc/shapes.h"
#include "mod_osc/stateful_shapes.h"
#include "mod_osc/sync_edge.h"
#include "mod_osc/tables.h"
#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/fp_state.h"
#include "se_sdk2/se_entry.h"
#include "se_sdk2/se_pin_description.h"
#include "se_sdk2/sleep_countdown.h"

namespace {

using namespace mod_osc;

// Shared by every instance in the process: each Open rewrites them, all routines read them.
float g_sample_rate = 0.0f;
// The rate the tables were built for; 0 until the first Open. Set once they are built, so
// that an object opening on another thread at the same rate never reads a table half built.
std::atomic<float> g_table_rate{0.0f};
double g_oct_base = 0.0;
float g_khz_scale = 0.0f;
float g_hz_scale = 0.0f;
SineTable g_sine_table;
PitchTables g_pitch_tables;
uint32_t g_rnd_seed = kSeedAtOpen;
uint32_t g_rnd2_seed = kSeedAtOpen;
InstructionSet g_instruction_set = kBaseline;  // whose copy of the sample loops runs

enum PinIndex : int32_t {
    kPitchPin,
    kPhasePin,
    kSyncPin,
    kWaveformPin,
    kModOutPin,
    kPitchAccuracyPin,
    kSyncAccuracyPin,
    kActivePin,
    kVoltModePin,
    kPulse2SlewPin,
    kHoldPin,
    kPinCount
};

struct PinText {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* default_value;
    const char* choices;
};

constexpr PinText kPinTexts[kPinCount] = {
    {"Pitch", DR_IN, DT_FSAMPLE, "5.000", nullptr},
    {"Phase:+/-10", DR_IN, DT_FSAMPLE, "0.0", nullptr},
    {"Sync", DR_IN, DT_FSAMPLE, "0.0", nullptr},
    {"Waveform", DR_IN, DT_ENUM, "1",
     "Off,Sine,Sinic,Tri,Peak,Dip,Hump,Saw,RipSaw1,RipSaw2,Ramp,RipRamp1,RipRamp2,SharkR,SharkL,"
     "Pulse,Rnd,Rnd2,PureSine,Pulse2"},
    {"Mod.Out", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
    {"PitchMod Accuracy", DR_IN, DT_ENUM, "1", "Low,High"},
    {"Sync Accuracy", DR_IN, DT_ENUM, "1", "Low,High"},
    {"Active", DR_IN, DT_ENUM, "0", "OFF,ON"},
    {"Pitch Volt Mode", DR_IN, DT_ENUM, "0", "Oct,Khz,Hz"},
    {"Pulse2: Slew/Rounding", DR_IN, DT_FSAMPLE, "0.0", nullptr},
    {"HOLD: On/Off", DR_IN, DT_ENUM, "0", "OFF,ON"},
};

constexpr int16_t kOctVoltMode = 0;
constexpr int16_t kKhzVoltMode = 1;
constexpr int16_t kHzVoltMode = 2;
constexpr int16_t kWaveformOff = 0;
constexpr int16_t kWaveformLast = 19;

template <class... Shapes>
struct ShapeList {};

// In the order of the Waveform choices 1 to 19. Their loops are compiled once, in the grid
// that render_loop.h declares (mod_osc/loops/); RunShape below calls them.
using Waveforms = ShapeList<Sine, Sinic, Tri, Peak, Dip, Hump, Saw, RipSaw1, RipSaw2, Ramp, RipRamp1,
                            RipRamp2, SharkR, SharkL, Pulse, Rnd, Rnd2, PureSine, Pulse2>;

// How a sync routine restarts the phase at an edge.
enum class Restart { kOctave, kLinear, kZero };

}  // namespace

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* host_value) : SEModule_base(callback, host_value) {}
    ~Module() override = default;

    bool GetPinProperties(int32_t index, SEPinProperties* properties) override;
    void Open() override;
    void OnPinStatusChange(SEPin* pin) override;

private:
    template <class Increment>
    using ShapeLoop = void (Module::*)(const Increment&, int32_t, int32_t, const se::HostSseState&);

    // Entries of the routine table, in its order.
    enum Routine {
        kHold,
        kOff,
        kRenderLinearUnderSync,
        kRenderOctaveUnderSync,
        kRenderBlockUnderSync,
        kSyncLinear,
        kSyncOctave,
        kSyncBlock,
        kRenderLinear,
        kRenderOctave,
        kRenderBlock,
        kRoutineCount
    };
    static const std::array<ProcessRoutineRef, kRoutineCount> kRoutines;

    // Computes only under switches of its own and hands the host's state back itself.
    template <class Increment>
    void Render(int32_t buffer_offset, int32_t sample_count, const se::HostSseState& host);
    template <Restart kind>
    void Sync(int32_t buffer_offset, int32_t sample_count);
    void ProcessOff(int32_t buffer_offset, int32_t sample_count);
    void ProcessHold(int32_t buffer_offset, int32_t sample_count);

    template <InstructionSet kSet, class Increment, class Shape, class Phase>
    void RunShape(const Increment& increment, int32_t buffer_offset, int32_t sample_count,
                  const se::HostSseState& host);
    template <InstructionSet kSet, class Increment, class Phase, class... Shapes>
    static constexpr std::array<ShapeLoop<Increment>, sizeof...(Shapes)> LoopsFor(ShapeList<Shapes...>) {
        return {&Module::RunShape<kSet, Increment, Shapes, Phase>...};
    }
    template <class Increment>
    Increment MakeIncrement(int32_t buffer_offset, const se::HostSseState& host) const;
    template <Restart kind>
    double RestartIncrement(float pitch) const;

    void CountDownToSleep(int32_t sample_count);
    // The Khz and Hz volt modes' increment for one Pitch sample.
    double LinearIncrementOf(float pitch) const { return static_cast<double>(pitch) * m_pitch_scale; }
    // From the Pitch sample of the last Pitch or volt-mode notification, kept for the next Open.
    void UpdateIncrement(float pitch);
    void SetUpRate(float rate);
    void ResetState();
    void Stop(Routine routine);
    void Report(int32_t status);
    void ChooseRoutine();
    void* PinVariable(int32_t index);

    float* m_pitch_in = nullptr;
    float* m_sync_in = nullptr;
    float* m_mod_out = nullptr;
    float* m_phase_in = nullptr;
    float* m_pulse2_slew_in = nullptr;
    float m_phase_static = 0.0f;
    float m_last_sync = 0.0f;
    float m_pulse2_level = 0.0f;
    double m_phase = 0.0;
    double m_increment = 0.0;
    float m_rnd_value = 0.0f;
    float m_rnd2_level = 0.0f;
    float m_pitch_scale = 0.0f;
    float m_pitch_value = 0.0f;
    int32_t m_last_cycle = 0;
    int32_t m_pitch_streaming = 0;
    int32_t m_sync_streaming = 0;
    int32_t m_phase_streaming = 0;
    int32_t m_block_size = 0;
    int32_t m_sleep_countdown = 0;
    ProcessRoutineRef m_render{};
    SEPin* m_out_pin = nullptr;
    int16_t m_waveform = 0;
    int16_t m_volt_mode = 0;
    int16_t m_pitch_accuracy = 0;
    int16_t m_sync_accuracy = 0;
    int16_t m_hold = 0;
    int16_t m_active = 0;
};

const std::array<ProcessRoutineRef, Module::kRoutineCount> Module::kRoutines = {
    se::MakeProcessRoutine<&Module::ProcessHold>(),
    se::MakeProcessRoutine<&Module::ProcessOff>(),
    se::MakeProcessRoutine<&Module::Render<LinearIncrement>>(),
    se::MakeProcessRoutine<&Module::Render<OctaveIncrement>>(),
    se::MakeProcessRoutine<&Module::Render<BlockIncrement>>(),
    se::MakeProcessRoutine<&Module::Sync<Restart::kLinear>>(),
    se::MakeProcessRoutine<&Module::Sync<Restart::kOctave>>(),
    se::MakeProcessRoutine<&Module::Sync<Restart::kZero>>(),
    se::MakeProcessRoutine<&Module::Render<LinearIncrement>>(),
    se::MakeProcessRoutine<&Module::Render<OctaveIncrement>>(),
    se::MakeProcessRoutine<&Module::Render<BlockIncrement>>(),
};

void* Module::PinVariable(int32_t index) {
    switch (index) {
        case kPitchPin: return &m_pitch_in;
        case kPhasePin: return &m_phase_in;
        case kSyncPin: return &m_sync_in;
        case kWaveformPin: return &m_waveform;
        case kModOutPin: return &m_mod_out;
        case kPitchAccuracyPin: return &m_pitch_accuracy;
        case kSyncAccuracyPin: return &m_sync_accuracy;
        case kActivePin: return &m_active;
        case kVoltModePin: return &m_volt_mode;
        case kPulse2SlewPin: return &m_pulse2_slew_in;
        case kHoldPin: return &m_hold;
        default: return nullptr;
    }
}

bool Module::GetPinProperties(int32_t index, SEPinProperties* properties) {
    if (index < 0 || index >= kPinCount) return false;
    const PinText& text = kPinTexts[index];
    se::DescribePin(properties, PinVariable(index), text.direction, text.datatype, text.name,
                    text.default_value, text.choices);
    return true;
}

void Module::Open() {
    SEModule_base::Open();
    // No control word is kept here: the framework's entries save the host's floating-point
    // state on every call and hand back exactly that, and the sample loops switch only
    // between the module's own states, so a host that changes its own rounding after Open
    // gets it back unchanged.
    m_block_size = BlockSize();
    g_instruction_set = DetectInstructionSet();
    SetUpRate(SampleRate());
    ResetState();
    // The increment follows the new rate at once, not at the next Pitch notification.
    UpdateIncrement(m_pitch_value);
}

// A rate that is not positive (0, negative, NaN) gives the oscillator no time base: every
// increment is then 0, so the output stands still instead of turning non-finite.
void Module::SetUpRate(float rate) {
    // The tables and scales are long double terms: at 64-bit precision, to nearest, whatever
    // x87 state the host left.
    const se::X87State x87;
    rate = se::ComputedInside(rate);
    g_sample_rate = rate;
    const bool usable = rate > 0.0f;
    g_oct_base = usable ? 13.75 / rate : 0.0;
    if (g_table_rate.load(std::memory_order_acquire) != rate) {
        BuildSineTable(g_sine_table);
        BuildPitchTables(g_pitch_tables, g_oct_base);
        g_table_rate.store(rate, std::memory_order_release);
    }
    g_khz_scale = usable ? static_cast<float>(1.0L / (rate * 0.0001L)) : 0.0f;
    g_hz_scale = usable ? static_cast<float>(1.0L / (rate * 0.1L)) : 0.0f;
}

void Module::ResetState() {
    m_rnd_value = 0.0f;
    m_rnd2_level = 0.0f;
    m_last_cycle = 0;
    g_rnd_seed = kSeedAtOpen;
    g_rnd2_seed = kSeedAtOpen;
    m_out_pin = GetPin(kModOutPin);
    // The loops read every sample input, the last being Pulse2's slew: a host that holds
    // fewer pins is refused here rather than leaving that buffer unset.
    GetPin(kPulse2SlewPin);
    m_last_sync = -1.0f;
    m_phase = 0.0;
    m_pulse2_level = 0.0f;
    m_pitch_scale = 0.0f;
}

// ---- render routines ----

template <class Increment>
Increment Module::MakeIncrement(int32_t buffer_offset, const se::HostSseState& host) const {
    const float* pitch = m_pitch_in + buffer_offset;
    if constexpr (std::is_same_v<Increment, LinearIncrement>) {
        return {pitch, m_pitch_scale};
    } else if constexpr (std::is_same_v<Increment, OctaveIncrement>) {
        return {pitch, &g_pitch_tables};
    } else {
        if (m_pitch_streaming == 0) return {m_increment};
        // Worked out in the module's state, before the loop switches to its own.
        host.EnterModule();
        if (m_volt_mode != kOctVoltMode) return {FloorRounding::Done(LinearIncrementOf(*pitch))};
        return {FloorRounding::Done(OctaveIncrementNearest(g_pitch_tables, *pitch))};
    }
}

// Nothing here computes before either the loop's floor rounding or, for a shape or
// increment worked out first, the module's state is set; the loop sets the host's state
// again at its end. Every return before the loop leaves the host's state untouched.
template <class Increment>
void Module::Render(int32_t buffer_offset, int32_t sample_count, const se::HostSseState& host) {
    using Loops = std::array<ShapeLoop<Increment>, kWaveformLast>;
    // By instruction set, then static or streaming Phase.
    static constexpr Loops kLoops[][2] = {
        {LoopsFor<kBaseline, Increment, StaticPhase>(Waveforms{}),
         LoopsFor<kBaseline, Increment, StreamingPhase>(Waveforms{})},
#if MOD_OSC_AVX2_LOOPS
        {LoopsFor<kAvx2, Increment, StaticPhase>(Waveforms{}), LoopsFor<kAvx2, Increment, StreamingPhase>(Waveforms{})},
#endif
    };
    if (sample_count < 1) return;
    const Loops& loops = kLoops[g_instruction_set][m_phase_streaming != 0 ? 1 : 0];
    const int16_t waveform = m_waveform;
    if (waveform <= kWaveformOff || waveform > kWaveformLast) return;
    const Increment increment = MakeIncrement<Increment>(buffer_offset, host);
    (this->*loops[waveform - 1])(increment, buffer_offset, sample_count, host);
}

template <InstructionSet kSet, class Increment, class Shape, class Phase>
void Module::RunShape(const Increment& increment, int32_t buffer_offset, int32_t sample_count,
                      const se::HostSseState& host) {
    Phase phase{};
    if constexpr (std::is_same_v<Phase, StreamingPhase>) {
        phase.samples = m_phase_in + buffer_offset;
    } else {
        phase.value = m_phase_static;
    }
    ShapeContext context;
    context.sine = &g_sine_table;
    context.first_phase = phase.At(0);
    context.slew = m_pulse2_slew_in + buffer_offset;
    context.last_cycle = &m_last_cycle;
    context.rnd_value = &m_rnd_value;
    context.rnd2_level = &m_rnd2_level;
    context.pulse2_level = &m_pulse2_level;
    context.rnd_seed = &g_rnd_seed;
    context.rnd2_seed = &g_rnd2_seed;
    // A shape with a state may work out its rates from the inputs as it is made.
    if constexpr (!std::is_base_of_v<Stateless, Shape>) host.EnterModule();
    Shape shape(context);
#if MOD_OSC_AVX2_LOOPS
    if constexpr (kSet == kAvx2) {
        m_phase = RenderLoopAvx2(increment, shape, phase, m_mod_out + buffer_offset, sample_count, m_phase, host);
        return;
    }
#endif
    m_phase = RenderLoop(increment, shape, phase, m_mod_out + buffer_offset, sample_count, m_phase, host);
}

// ---- sync, off and hold ----

template <Restart kind>
double Module::RestartIncrement(float pitch) const {
    // Held as in the loops, so that the restarted phase, up to one increment, stays in their range.
    if constexpr (kind == Restart::kOctave) {
        return HeldIncrement(OctaveIncrementNearest(g_pitch_tables, pitch));
    } else {
        return HeldIncrement(LinearIncrementOf(pitch));
    }
}

// Splits the call at each rising Sync edge; the edge sample starts the new stretch with
// the restarted phase.
template <Restart kind>
void Module::Sync(int32_t buffer_offset, int32_t sample_count) {
    const float* sync = m_sync_in + buffer_offset;
    int32_t start = 0;
    float previous = m_last_sync;
    for (int32_t j = 0; j < sample_count; ++j) {
        const float current = sync[j];
        if (RisingEdge(previous, current)) {
            if (j > start) se::CallProcessRoutine(this, m_render, buffer_offset + start, j - start);
            if constexpr (kind == Restart::kZero) {
                m_phase = 0.0;
            } else {
                const double increment = RestartIncrement<kind>(m_pitch_in[buffer_offset + j]);
                m_phase = RestartPhase(increment, previous, current);
            }
            m_last_cycle = 1;
            start = j;
        }
        previous = current;
    }
    m_last_sync = previous;
    if (sample_count > start) {
        se::CallProcessRoutine(this, m_render, buffer_offset + start, sample_count - start);
    }
}

// Asks for sleep once a whole block of constant output stands in the buffer, and on every
// call after.
void Module::CountDownToSleep(int32_t sample_count) {
    if (se::CountDownToSleep(m_sleep_countdown, sample_count)) CallHost(HC_SLEEP);
}

void Module::ProcessOff(int32_t buffer_offset, int32_t sample_count) {
    if (sample_count < 1) return;
    CountDownToSleep(sample_count);
    std::fill_n(m_mod_out + buffer_offset, sample_count, 0.0f);
}

// Repeats the sample before the call: earlier in this block, or the previous block's last.
void Module::ProcessHold(int32_t buffer_offset, int32_t sample_count) {
    if (sample_count < 1) return;
    CountDownToSleep(sample_count);
    const int32_t source = buffer_offset > 0 ? buffer_offset - 1 : m_block_size - 1;
    uint32_t bits;
    std::memcpy(&bits, m_mod_out + source, sizeof bits);
    for (int32_t i = 0; i < sample_count; ++i) {
        std::memcpy(m_mod_out + buffer_offset + i, &bits, sizeof bits);
    }
}

// ---- mode control ----

void Module::UpdateIncrement(float pitch) {
    m_pitch_value = pitch;
    switch (m_volt_mode) {
        case kOctVoltMode:
            m_increment = OctaveIncrementNearest(g_pitch_tables, pitch);
            break;
        case kKhzVoltMode:
        case kHzVoltMode:
            m_pitch_scale = m_volt_mode == kKhzVoltMode ? g_khz_scale : g_hz_scale;
            m_increment = LinearIncrementOf(pitch);
            break;
        default:
            break;
    }
}

void Module::Report(int32_t status) { m_out_pin->TransmitStatus(SampleClock(), status); }

void Module::Stop(Routine routine) {
    SetProcessRoutine(kRoutines[routine]);
    m_sleep_countdown = m_block_size;
    Report(PS_CHANGED_ONCE);
}

void Module::ChooseRoutine() {
    if (m_hold != 0 || m_active == 0 || m_waveform == kWaveformOff) return;
    const bool per_sample_pitch = m_pitch_accuracy != 0 && m_pitch_streaming == 1;
    const bool octave = m_volt_mode == kOctVoltMode;
    const int render = !per_sample_pitch ? 2 : octave ? 1 : 0;  // linear, octave, block
    if (m_sync_streaming == 1) {
        m_render = kRoutines[kRenderLinearUnderSync + render];
        const Routine sync = m_sync_accuracy == 0 ? kSyncBlock : octave ? kSyncOctave : kSyncLinear;
        SetProcessRoutine(kRoutines[sync]);
    } else {
        SetProcessRoutine(kRoutines[kRenderLinear + render]);
    }
}

void Module::OnPinStatusChange(SEPin* pin) {
    const bool streaming = pin->m_status == PS_STREAMING;
    const bool running_shape = m_active != 0 && m_waveform != kWaveformOff;
    switch (pin->m_index) {
        case kPitchPin:
            m_pitch_streaming = streaming ? 1 : 0;
            UpdateIncrement(pin->CurrentSample());
            break;
        case kPhasePin:
            m_phase_streaming = streaming ? 1 : 0;
            if (!streaming) m_phase_static = pin->CurrentSample();
            break;
        case kSyncPin:
            m_sync_streaming = streaming ? 1 : 0;
            if (!streaming) {
                const float level = pin->CurrentSample();
                // A rising step of a static Sync restarts the cycle like an edge does.
                if (!(m_last_sync > 0.0f) && level > 0.0f) {
                    m_phase = 0.0;
                    m_last_cycle = 1;
                }
                m_last_sync = level;
            }
            break;
        case kWaveformPin:
            if (m_waveform == kWaveformOff) {
                Stop(kOff);
            } else if (m_active != 0) {
                Report(PS_STREAMING);
            }
            break;
        case kActivePin:
            if (running_shape) {
                Report(PS_STREAMING);
            } else {
                Stop(kOff);
            }
            break;
        case kVoltModePin:
            UpdateIncrement(GetPin(kPitchPin)->CurrentSample());
            break;
        case kHoldPin:
            if (m_hold == 0 && running_shape) {
                Report(PS_STREAMING);
            } else {
                Stop(kHold);
            }
            break;
        default:
            break;
    }
    ChooseRoutine();
}

namespace {

constexpr se::ModuleTexts kTexts{"ZR_Mod_Osc", "Mod_Osc_ZR2003a", kDescription};

class GuiModule : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override = default;
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
