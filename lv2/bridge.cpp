// The bridge's real-time path: LV2 port buffers in, pin status events, process stretches.
#include "lv2/bridge.h"

#include "host/control_sum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace modhost::lv2 {

namespace {

constexpr int32_t kNoStatus = -1;

// True when every sample is +0, bit for bit (-0 and NaN are something): the samples' bits
// or-ed together inline (a run of 64 is over before a library call pays), in four
// independent vectors so that no load waits on another.
template <typename Words>
inline bool SilentIn(const float* samples, uint32_t count) {
    constexpr uint32_t kLanes = sizeof(Words) / sizeof(float);
    Words a{}, b{}, c{}, d{}, v;
    uint32_t i = 0;
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        std::memcpy(&v, samples + i, sizeof v);
        a |= v;
        std::memcpy(&v, samples + i + kLanes, sizeof v);
        b |= v;
        std::memcpy(&v, samples + i + 2 * kLanes, sizeof v);
        c |= v;
        std::memcpy(&v, samples + i + 3 * kLanes, sizeof v);
        d |= v;
    }
    for (; i + kLanes <= count; i += kLanes) {
        std::memcpy(&v, samples + i, sizeof v);
        a |= v;
    }
    uint32_t any = 0;
    for (; i < count; ++i) any |= FloatBits(samples[i]);
    const Words all = (a | b) | (c | d);
    for (uint32_t lane = 0; lane < kLanes; ++lane) any |= all[lane];
    return any == 0;
}

using Words4 = uint32_t __attribute__((vector_size(16)));
using Words8 = uint32_t __attribute__((vector_size(32)));

bool SilentSse2(const float* samples, uint32_t count) { return SilentIn<Words4>(samples, count); }
// Half the loads of long runs (a run of 1024 scans 4 KB an input).
__attribute__((target("avx2"))) bool SilentAvx2(const float* samples, uint32_t count) {
    return SilentIn<Words8>(samples, count);
}

// The processor's widest vectors, asked once as the bridge loads.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

bool Silent(const float* samples, uint32_t count) {
    return kHasAvx2 ? SilentAvx2(samples, count) : SilentSse2(samples, count);
}

// A control in volts as the sample a patch holds for that many volts.
float SampleOfVolts(float volts) { return static_cast<float>(static_cast<double>(volts) / 10.0); }

// Control values outside the choices are clamped to them (a host may send any float); NaN
// leaves the current choice.
int16_t ChoiceFromControl(float value, int16_t last_choice, int16_t current) {
    if (std::isnan(value)) return current;
    if (value <= 0.0f) return 0;
    if (value >= static_cast<float>(last_choice)) return last_choice;
    return static_cast<int16_t>(std::lround(value));
}

}  // namespace

Bridge::Bridge(const std::string& library_path, float sample_rate, int32_t block_size, PluginForm form)
    : m_library(library_path), m_sample_rate(sample_rate), m_block_size(block_size) {
    m_instance = OpenInstance();
    m_ports = PortLayout(m_instance->AudioPins(), form);
    m_states.resize(m_ports.size());
    m_inputs.resize(m_ports.size());
    for (const Port& port : m_ports) {
        if (port.kind == PortKind::kAudioIn) {
            m_inputs[port.index].assign(static_cast<size_t>(m_block_size), 0.0f);
            m_signal_inputs.push_back(port.index);
        }
        if (port.kind == PortKind::kChoiceIn) m_choice_inputs.push_back(port.index);
        if (port.kind == PortKind::kAudioOut) m_outputs.push_back(port.index);
        if (port.kind == PortKind::kAudioIn || port.kind == PortKind::kChoiceIn) m_inputs_in_pin_order.push_back(port.index);
    }
    std::sort(m_inputs_in_pin_order.begin(), m_inputs_in_pin_order.end(),
              [&](uint32_t a, uint32_t b) { return m_ports[a].pin.pin_number < m_ports[b].pin.pin_number; });
    ResetStates();
}

// A control port that reads NaN before any number keeps the pin's default choice.
void Bridge::ResetStates() {
    for (const Port& port : m_ports) {
        PortState& state = m_states[port.index];
        state = PortState{state.data};
        state.pin = port.pin.pin_number;
        state.partner = port.partner;
        state.default_volts = m_ports[port.partner].default_volts;
        state.last_choice = port.last_choice;
        state.choice = port.default_choice;
        state.pending = kNoStatus;
        if (port.kind == PortKind::kAudioIn) {
            state.buffer = m_inputs[port.index].data();
            state.control_port = static_cast<const float*>(m_states[port.partner].data);
        }
        if (port.kind == PortKind::kAudioOut) state.written = m_instance->Buffer(state.pin);
    }
    m_statuses_pending = false;
}

std::unique_ptr<Instance> Bridge::OpenInstance() const {
    auto instance = std::make_unique<Instance>(m_library.Library());
    instance->SetLogging(false);  // the log grows on every host call: no place on the audio thread
    instance->SetSampleRate(m_sample_rate);
    instance->SetBlockSize(m_block_size);
    instance->Open();
    return instance;
}

void Bridge::ConnectPort(uint32_t port, void* data) {
    if (port >= m_states.size()) return;
    m_states[port].data = data;
    // A signal input reads its control through a pointer of its own: one load less a run.
    if (m_ports[port].kind == PortKind::kValueIn) m_states[m_ports[port].partner].control_port = static_cast<const float*>(data);
}

void Bridge::Activate() {
    if (m_fresh) return;
    m_instance = OpenInstance();
    ResetStates();
    m_fresh = true;
}

void Bridge::Run(uint32_t sample_count) {
    if (sample_count > 0) ReadInputs(sample_count);
    for (uint32_t first = 0; first < sample_count;) {
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(sample_count - first, static_cast<uint32_t>(m_block_size)));
        m_instance->StartBlock();
        BindInputs(first, count);
        // Statuses come before the first stretch, with its buffers bound, so that a module
        // reading an input's current sample reads the run's first.
        if (first == 0) SendStatuses();
        if (m_instance->Sleeping()) {
            m_instance->Skip(count);
            HoldOutputs(first, count);
        } else {
            m_instance->Process(count);
            CopyOutputs(first, count);
        }
        first += static_cast<uint32_t>(count);
    }
    if (sample_count > 0) m_fresh = false;
}

// First every new value goes into the module, then the statuses follow in pin order, as a
// patch writes its values before the statuses at clock 0: the pin notified first already
// sees the other pins' values of this run.
void Bridge::ReadInputs(uint32_t sample_count) {
    for (const uint32_t index : m_signal_inputs) ReadSignalInput(m_states[index], sample_count);
    for (const uint32_t index : m_choice_inputs) ReadChoiceInput(m_states[index]);
}

// A wired input streams even where its samples hold: for the same samples a module may
// render a held value otherwise than a stream (the oscillator restarts a static Sync that
// steps up at phase 0, a streaming one where the line crossed zero; calls cut at a step
// round its phase otherwise), and a patch streams every connected input.
__attribute__((always_inline)) inline void Bridge::ReadSignalInput(PortState& state, uint32_t sample_count) {
    const float* signal = static_cast<const float*>(state.data);
    // A host that leaves the control unconnected gets its default.
    const uint32_t volts_bits = FloatBits(state.control_port != nullptr ? *state.control_port : state.default_volts);
    // Turned into a sample again only when it moved (a division, the dearest step of a run).
    if (m_fresh || volts_bits != state.volts_bits) {
        state.volts_bits = volts_bits;
        state.control = SampleOfVolts(std::bit_cast<float>(volts_bits));
    }
    const uint32_t bits = FloatBits(state.control);
    if (!state.wired && !Silent(signal, sample_count)) {
        state.wired = true;
        state.pending = PS_STREAMING;
        m_statuses_pending = true;
        state.filled = 0;
    }
    if (state.wired) {
        // A control at +0 leaves the signal as it is: the host's buffer serves.
        state.feed = bits == 0 ? Feed::kPassed : Feed::kSummed;
        return;
    }
    if (m_fresh || bits != state.last_bits) {
        state.pending = PS_CHANGED_ONCE;
        m_statuses_pending = true;
    }
    state.last_bits = bits;
    if (bits == 0) {
        // The silent signal is the control's value as it stands.
        state.feed = Feed::kPassed;
        return;
    }
    // Filled again only where the value or the length is new to the buffer.
    const uint32_t needed = std::min<uint32_t>(static_cast<uint32_t>(m_block_size), sample_count);
    if (bits != state.filled_bits || needed > state.filled) {
        std::fill(state.buffer, state.buffer + needed, state.control);
        state.filled_bits = bits;
        state.filled = needed;
    }
    state.feed = Feed::kHeld;
}

// The control is read again only when its bits changed; one a host left unconnected reads
// as NaN, which keeps the choice (at first the pin's default).
void Bridge::ReadChoiceInput(PortState& state) {
    const float value = state.data != nullptr ? *static_cast<const float*>(state.data) : std::numeric_limits<float>::quiet_NaN();
    const uint32_t bits = FloatBits(value);
    if (!m_fresh && bits == state.last_bits) return;
    state.last_bits = bits;
    const int16_t choice = ChoiceFromControl(value, state.last_choice, state.choice);
    if (m_fresh || choice != state.choice) {
        state.choice = choice;
        m_instance->SetEnum(state.pin, choice);
        state.pending = PS_CHANGED_ONCE;
        m_statuses_pending = true;
    }
}

void Bridge::SendStatuses() {
    if (!m_statuses_pending) return;
    m_statuses_pending = false;
    for (const uint32_t index : m_inputs_in_pin_order) {
        PortState& state = m_states[index];
        if (state.pending == kNoStatus) continue;
        m_instance->SendStatus(state.pin, state.pending);
        state.pending = kNoStatus;
    }
}

// A pin is pointed again only where its buffer moved.
void Bridge::BindInputs(uint32_t first, int32_t count) {
    for (const uint32_t index : m_signal_inputs) {
        PortState& state = m_states[index];
        const float* signal = static_cast<const float*>(state.data) + first;
        const float* input = state.buffer;
        if (state.feed == Feed::kPassed) {
            input = signal;
        } else if (state.feed == Feed::kSummed) {
            const float control = state.control;
            AddControlToSignal(control, signal, state.buffer, count);
        }
        if (input != state.bound) {
            // The module only reads its inputs: a host's buffer serves as it is.
            m_instance->BindBuffer(state.pin, const_cast<float*>(input));
            state.bound = input;
        }
    }
}

// The module writes into the host library's own buffers, so that an LV2 host running the
// plug-in in place (an input and an output on one buffer) cannot feed it its own output.
void Bridge::CopyOutputs(uint32_t first, int32_t count) {
    for (const uint32_t index : m_outputs) {
        PortState& state = m_states[index];
        const float* written = state.written;
        std::copy(written, written + count, static_cast<float*>(state.data) + first);
        state.held = written[count - 1];
    }
}

void Bridge::HoldOutputs(uint32_t first, int32_t count) {
    for (const uint32_t index : m_outputs) {
        float* out = static_cast<float*>(m_states[index].data) + first;
        std::fill(out, out + count, m_states[index].held);
    }
}

}  // namespace modhost::lv2
