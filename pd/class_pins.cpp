// A module's pins as a Pd class shows them, and the values its arguments and messages give.
#include "pd/class_pins.h"

#include <algorithm>

#include "host/patch/values.h"
#include "host/pin_symbols.h"

namespace modhost::pd {

ClassPins::ClassPins(const std::vector<const PinDescription*>& audio_pins) {
    SymbolSet symbols;
    for (const SymbolPin& named : PluginPins(audio_pins, symbols)) {
        const PinDescription& pin = *named.pin;
        // A signal output leaves the loop here, so its symbol stays out of m_settable, which Parse
        // lists when a pin is unknown.
        if (pin.datatype == DT_FSAMPLE && pin.direction == DR_OUT) {
            m_outputs.push_back(pin.pin_number);
            continue;
        }
        m_settable.push_back(named.symbol);
        if (pin.datatype == DT_FSAMPLE) {
            // A missing default, or one that yields no sample, becomes 0.
            const std::optional<float> sample = SampleFromVolts(pin.DefaultVolts().value_or(0.0));
            m_inputs.push_back({pin.pin_number, named.symbol, sample.value_or(0.0f)});
        } else {
            // Counting at least one choice keeps `last` from going negative, which the clamp below
            // needs as its upper bound: no choices give 0, three give 2.
            const int16_t last = static_cast<int16_t>(std::clamp<size_t>(pin.choices.size(), 1, INT16_MAX) - 1);
            const int16_t choice = IsEnableSwitch(pin) ? int16_t{1}
                                                       : std::clamp(pin.DefaultChoice().value_or(int16_t{0}), int16_t{0}, last);
            m_choices.push_back({pin.pin_number, named.symbol, pin.choices, choice});
        }
    }
    // Read from audio_pins directly, so inputs of every datatype stay in that order.
    for (const PinDescription* pin : audio_pins)
        if (pin->direction == DR_IN) m_input_pins.push_back(pin->pin_number);
}

// The index is a position in m_inputs or m_choices; Driver builds its own lists in the same order
// and indexes them with it.
Setting ClassPins::Parse(std::string_view symbol, std::string_view value) const {
    for (size_t i = 0; i < m_inputs.size(); ++i)
        if (m_inputs[i].symbol == symbol) return Setting{false, i, ParseSampleValue(value), 0};
    for (size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].symbol == symbol) return Setting{true, i, 0.0f, ParseChoice(value, m_choices[i].choices)};
    throw PatchError("no pin \"" + std::string(symbol) + "\"; pins: " + JoinNames(m_settable));
}

}  // namespace modhost::pd
