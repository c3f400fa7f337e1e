// What a Pd class of a module is, read from the module's pin descriptions: its signal
// inlets and outlets, the pins its arguments and messages set, and how their values read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/instance.h"

namespace modhost::pd {

// A DT_FSAMPLE input: one signal inlet, and a value in volts that adds to its signal.
struct SignalInput {
    int32_t pin = 0;
    std::string symbol;
    float default_sample = 0.0f;  // the pin's default as the host writes it (1.0 = 10 V)
};

// A DT_ENUM input, set by choice name or number.
struct ChoiceInput {
    int32_t pin = 0;
    std::string symbol;
    std::vector<std::string> choices;
    int16_t default_choice = 0;  // the enable switch starts ON, every other choice at its default
};

// A value for one pin, read from a creation argument or a message.
struct Setting {
    bool choice = false;  // a ChoiceInput, else a SignalInput
    size_t index = 0;     // into Inputs() or Choices()
    float sample = 0.0f;  // a SignalInput's value as a sample
    int16_t choice_index = 0;
};

class ClassPins {
public:
    // The inlets and outlets in pin order, named as the LV2 ports are (PluginPins).
    explicit ClassPins(const std::vector<const PinDescription*>& audio_pins);

    const std::vector<SignalInput>& Inputs() const { return m_inputs; }
    const std::vector<ChoiceInput>& Choices() const { return m_choices; }
    const std::vector<int32_t>& Outputs() const { return m_outputs; }  // output pin numbers
    // The input pin numbers in pin order, as a patch sends their first statuses.
    const std::vector<int32_t>& InputPins() const { return m_input_pins; }

    // The pin named `symbol` set to `value`: volts as `modhost render --set` reads them
    // ("3V", "-250mV", 3) or a choice by name or number. Throws PatchError saying what is
    // wrong: an unknown pin (listing the pins), value, unit or choice.
    Setting Parse(std::string_view symbol, std::string_view value) const;

private:
    std::vector<SignalInput> m_inputs;
    std::vector<ChoiceInput> m_choices;
    std::vector<int32_t> m_outputs;
    std::vector<int32_t> m_input_pins;
    std::vector<std::string> m_settable;  // the symbols of the inputs, in pin order
};

}  // namespace modhost::pd
