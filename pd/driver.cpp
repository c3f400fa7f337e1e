// The Pd object's module: opened at Pd's rate and block, fed and run once per Pd block.
#include "pd/driver.h"

#include <algorithm>

#include "host/control_sum.h"
#include "se_sdk2/fp_state.h"

namespace modhost::pd {

namespace {

constexpr int32_t kNoStatus = -1;

}  // namespace

Driver::Driver(std::shared_ptr<ModuleLibrary> library, const ClassPins& pins)
    : m_library(std::move(library)), m_pins(pins) {
    for (const SignalInput& input : pins.Inputs()) m_inputs.push_back({input.pin, input.default_sample, false, {}});
    for (const ChoiceInput& choice : pins.Choices()) m_choices.push_back(choice.default_choice);
}

void Driver::Open(float sample_rate, int32_t block_size) {
    auto instance = std::make_unique<Instance>(m_library);
    instance->SetLogging(false);  // the log grows on every host call: no place on the audio thread
    instance->SetSampleRate(sample_rate);
    instance->SetBlockSize(block_size);
    instance->Open();
    // The values go in before the first statuses, as a patch writes them at open.
    for (Input& input : m_inputs) {
        instance->SetValue(input.pin, input.value);
        input.summed.assign(static_cast<size_t>(block_size), 0.0f);
        input.connected = false;
    }
    for (size_t i = 0; i < m_choices.size(); ++i) instance->SetEnum(m_pins.Choices()[i].pin, m_choices[i]);
    m_connected.clear();
    m_written.clear();
    for (const int32_t pin : m_pins.Outputs()) m_written.push_back(instance->Buffer(pin));
    m_pending.assign(instance->AudioPins().size(), kNoStatus);
    m_any_pending = false;
    m_started = false;
    m_clock = 0;
    m_instance = std::move(instance);
}

void Driver::Prepare(float sample_rate, int32_t block_size, const std::vector<bool>& connected) {
    if (m_instance == nullptr || m_instance->SampleRate() != sample_rate || m_instance->BlockSize() != block_size)
        Open(sample_rate, block_size);
    for (size_t i = 0; i < m_inputs.size() && i < connected.size(); ++i) {
        Input& input = m_inputs[i];
        if (input.connected == connected[i]) continue;
        input.connected = connected[i];
        // An inlet left unconnected reads its own buffer again, which holds its value.
        if (!input.connected) {
            m_instance->BindBuffer(input.pin, nullptr);
            m_instance->SetValue(input.pin, input.value);
        }
        m_pending[input.pin] = input.connected ? PS_STREAMING : PS_CHANGED_ONCE;
        m_any_pending = true;
    }
    m_connected.clear();
    for (size_t i = 0; i < m_inputs.size(); ++i)
        if (m_inputs[i].connected) m_connected.push_back(i);
}

void Driver::Apply(const Setting& setting) {
    if (setting.choice) {
        m_choices[setting.index] = setting.choice_index;
        if (m_instance == nullptr) return;
        const int32_t pin = m_pins.Choices()[setting.index].pin;
        m_instance->SetEnum(pin, setting.choice_index);
        m_pending[pin] = PS_CHANGED_ONCE;
        m_any_pending = true;
        return;
    }
    Input& input = m_inputs[setting.index];
    input.value = setting.sample;
    // A connected inlet streams on; its sum takes the new value at the next block.
    if (m_instance == nullptr || input.connected) return;
    m_instance->SetValue(input.pin, input.value);
    m_pending[input.pin] = PS_CHANGED_ONCE;
    m_any_pending = true;
}

// The first block tells the module every input's status in pin order, as a patch does at
// clock 0; later blocks only the changes since the block before, in pin order too.
void Driver::SendStatuses() {
    Instance& module = *m_instance;
    if (!m_started) {
        for (const Input& input : m_inputs) m_pending[input.pin] = input.connected ? PS_STREAMING : PS_CHANGED_ONCE;
        for (const int32_t pin : m_pins.InputPins())
            if (pin < module.PinCount())
                module.SendStatus(pin, m_pending[pin] == PS_STREAMING ? PS_STREAMING : PS_CHANGED_ONCE);
        m_started = true;
    } else {
        for (const int32_t pin : m_pins.InputPins())
            if (m_pending[pin] != kNoStatus && pin < module.PinCount()) module.SendStatus(pin, m_pending[pin]);
    }
    std::fill(m_pending.begin(), m_pending.end(), kNoStatus);
    m_any_pending = false;
}

void Driver::Run(const float* const* inlets, float* const* outlets) {
    Instance& module = *m_instance;
    const int32_t count = module.BlockSize();
    module.SetClock(m_clock);
    for (const size_t i : m_connected) {
        Input& input = m_inputs[i];
        if (FloatBits(input.value) == 0) {
            // The module only reads its inputs: Pd's block serves as it is.
            module.BindBuffer(input.pin, const_cast<float*>(inlets[i]));
            continue;
        }
        {
            // Summed as the module computes, whatever state Pd's thread runs in.
            const se::SseState state;
            AddControlToSignal(input.value, inlets[i], input.summed.data(), count);
        }
        module.BindBuffer(input.pin, input.summed.data());
    }
    if (!m_started || m_any_pending) SendStatuses();
    if (module.Sleeping())
        module.Skip(count);
    else
        module.Process(count);
    m_clock = module.Clock();
    // The module writes into the host library's buffers, never into Pd's: Pd may hand the
    // same memory to an inlet and an outlet.
    for (size_t k = 0; k < m_written.size(); ++k) std::copy(m_written[k], m_written[k] + count, outlets[k]);
}

}  // namespace modhost::pd
