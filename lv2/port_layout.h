// Which pins of a module become LV2 ports, at which port index and under which symbol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/instance.h"
#include "host/pin_symbols.h"

namespace modhost::lv2 {

// kAudioIn: the signal a host wires to a DT_FSAMPLE input; kValueIn: that input's control
// (volts), which the bridge adds to the signal; kChoiceIn: a DT_ENUM input; kSpareOut: a
// control output the bridge never writes, in the output group beside the audio outputs.
enum class PortKind { kAudioIn, kAudioOut, kChoiceIn, kValueIn, kSpareOut };

struct Port {
    uint32_t index = 0;  // LV2 port index: position in the layout
    PortKind kind = PortKind::kAudioIn;
    std::string symbol;  // a C identifier, unique among the module's ports
    std::string name;    // what a host shows
    PinDescription pin;  // the audio-side pin behind the port (its variable address is the
                         // object's it was read from: use the pin number)
    // kAudioIn: the index of its control; kValueIn: the index of its signal port.
    uint32_t partner = 0;
    // kChoiceIn: the choices are 0 to last_choice; the default lies among them.
    int16_t last_choice = 0;
    int16_t default_choice = 0;
    // kValueIn: the pin's default in volts (0 V without one), the control's default.
    float default_volts = 0.0f;
    bool toggled = false;  // kChoiceIn: two choices, OFF and ON
    bool enables = false;  // kChoiceIn: the module's "Active" switch, ON in a fresh instance
};

// The ports in pin order, named by PluginPins: DT_FSAMPLE inputs and outputs as audio ports, DT_ENUM inputs as
// integer control ports; then one volt control per DT_FSAMPLE input, in pin order, so that
// the indices of the ports before them stay what they were; last, where the audio inputs
// outnumber the audio outputs, as many spare outputs as make up the difference. Pins of
// other kinds have no port: the host keeps their defaults.
std::vector<Port> PortLayout(const std::vector<const PinDescription*>& audio_pins);

size_t CountOf(const std::vector<Port>& ports, PortKind kind);

}  // namespace modhost::lv2
