// The bridge's real-time path: LV2 port buffers in, pin status events, process stretches.
#include "lv2/bridge.h"

#include "host/control_sum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace modhost::lv2 {

namespace {

constexpr int32_t kNoStatus = -1;

// The first sample whose bits differ from the first one, or `count` when all hold one
// value: bit for bit, so that a buffer of one NaN value still counts as holding one value.
uint32_t FirstOtherValue(const float* samples, uint32_t count) {
    const uint32_t first = FloatBits(samples[0]);
    for (uint32_t i = 1; i < count; ++i)
        if (FloatBits(samples[i]) != first) return i;
    return count;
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

Bridge::Bridge(const std::string& library_path, float sample_rate, int32_t block_size)
    : m_library(library_path), m_sample_rate(sample_rate), m_block_size(block_size) {
    m_instance = OpenInstance();
    m_ports = PortLayout(m_instance->AudioPins());
    m_states.resize(m_ports.size());
    m_inputs.resize(m_ports.size());
    for (const Port& port : m_ports)
        if (port.kind == PortKind::kAudioIn) m_inputs[port.index].assign(static_cast<size_t>(m_block_size), 0.0f);
    ResetStates();
}

// A control port that reads NaN before any number keeps the pin's default choice.
void Bridge::ResetStates() {
    for (const Port& port : m_ports) {
        PortState& state = m_states[port.index];
        state = PortState{state.data};
        state.choice = port.default_choice;
    }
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
    if (port < m_states.size()) m_states[port].data = data;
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
        const uint32_t end = std::min<uint32_t>(NextStep(first, sample_count), first + static_cast<uint32_t>(m_block_size));
        const int32_t count = static_cast<int32_t>(end - first);
        m_instance->StartBlock();
        BindInputs(first, count);
        // Events come before their stretch, with its buffers bound, so that a module reading
        // an input's current sample reads the one at the event.
        if (first == 0)
            SendStatuses();
        else
            SendSteps(first);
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
// sees the other pins' values of this run. A signal input holds one value for the run when
// its signal port does (its control is one value per run).
void Bridge::ReadInputs(uint32_t sample_count) {
    for (const Port& port : m_ports) {
        PortState& state = m_states[port.index];
        state.pending = kNoStatus;
        if (port.kind == PortKind::kAudioIn) {
            const float* signal = static_cast<const float*>(state.data);
            const uint32_t other = FirstOtherValue(signal, sample_count);
            const bool one_value = other == sample_count;
            // One step: the value before it arrives as a held value, the one after it as a
            // change at the step.
            const bool one_step = !one_value && FirstOtherValue(signal + other, sample_count - other) == sample_count - other;
            state.step = one_step ? other : sample_count;
            // A host that leaves the control unconnected gets its default.
            const auto* control = static_cast<const float*>(m_states[port.partner].data);
            state.control = SampleOfVolts(control != nullptr ? *control : m_ports[port.partner].default_volts);
            const float value = SignalPlusControl(state.control, signal[0]);
            const uint32_t bits = FloatBits(value);
            const bool held = one_value || one_step;
            if (held && (m_fresh || state.streaming || bits != state.last_bits))
                state.pending = PS_CHANGED_ONCE;
            else if (!held && (m_fresh || !state.streaming))
                state.pending = PS_STREAMING;
            state.streaming = !held;
            state.last_bits = one_step ? FloatBits(SignalPlusControl(state.control, signal[other])) : bits;
            // A control at +0 leaves the signal as it is: the host's buffer serves.
            if (FloatBits(state.control) == 0) {
                state.feed = Feed::kPassed;
            } else if (one_value) {
                // Filled again only where the value or the length is new to the buffer.
                std::vector<float>& buffer = m_inputs[port.index];
                const uint32_t needed = std::min<uint32_t>(static_cast<uint32_t>(buffer.size()), sample_count);
                if (bits != state.filled_bits || needed > state.filled) {
                    std::fill(buffer.begin(), buffer.begin() + needed, value);
                    state.filled_bits = bits;
                    state.filled = needed;
                }
                state.feed = Feed::kHeld;
            } else {
                state.filled = 0;
                state.feed = Feed::kSummed;
            }
        } else if (port.kind == PortKind::kChoiceIn) {
            const float value = *static_cast<const float*>(state.data);
            const int16_t choice = ChoiceFromControl(value, port.last_choice, state.choice);
            if (m_fresh || choice != state.choice) {
                state.choice = choice;
                m_instance->SetEnum(port.pin.pin_number, choice);
                state.pending = PS_CHANGED_ONCE;
            }
        }
    }
}

void Bridge::SendStatuses() {
    for (const Port& port : m_ports)
        if (m_states[port.index].pending != kNoStatus)
            m_instance->SendStatus(port.pin.pin_number, m_states[port.index].pending);
}

void Bridge::SendSteps(uint32_t at) {
    for (const Port& port : m_ports)
        if (port.kind == PortKind::kAudioIn && m_states[port.index].step == at)
            m_instance->SendStatus(port.pin.pin_number, PS_CHANGED_ONCE);
}

// The first step of any input after `after`, or the run's end.
uint32_t Bridge::NextStep(uint32_t after, uint32_t sample_count) const {
    uint32_t next = sample_count;
    for (const Port& port : m_ports)
        if (port.kind == PortKind::kAudioIn && m_states[port.index].step > after) next = std::min(next, m_states[port.index].step);
    return next;
}

void Bridge::BindInputs(uint32_t first, int32_t count) {
    for (const Port& port : m_ports) {
        if (port.kind != PortKind::kAudioIn) continue;
        const PortState& state = m_states[port.index];
        const float* signal = static_cast<const float*>(state.data) + first;
        float* input = m_inputs[port.index].data();
        if (state.feed == Feed::kPassed) {
            // The module only reads its inputs: the host's buffer serves as it is.
            m_instance->BindBuffer(port.pin.pin_number, const_cast<float*>(signal));
            continue;
        }
        if (state.feed == Feed::kSummed) {
            const float control = state.control;
            for (int32_t i = 0; i < count; ++i) input[i] = SignalPlusControl(control, signal[i]);
        }
        m_instance->BindBuffer(port.pin.pin_number, input);
    }
}

// The module writes into the host library's own buffers, so that an LV2 host running the
// plug-in in place (an input and an output on one buffer) cannot feed it its own output.
void Bridge::CopyOutputs(uint32_t first, int32_t count) {
    for (const Port& port : m_ports) {
        if (port.kind != PortKind::kAudioOut) continue;
        PortState& state = m_states[port.index];
        const float* written = m_instance->Buffer(port.pin.pin_number);
        std::copy(written, written + count, static_cast<float*>(state.data) + first);
        state.held = written[count - 1];
    }
}

void Bridge::HoldOutputs(uint32_t first, int32_t count) {
    for (const Port& port : m_ports) {
        if (port.kind != PortKind::kAudioOut) continue;
        float* out = static_cast<float*>(m_states[port.index].data) + first;
        std::fill(out, out + count, m_states[port.index].held);
    }
}

}  // namespace modhost::lv2
