// Which pins of a module become LV2 ports, at which port index and under which symbol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/instance.h"

namespace modhost::lv2 {

enum class PortKind { kAudioIn, kAudioOut, kChoiceIn };

struct Port {
    uint32_t index = 0;  // LV2 port index: position in the layout
    PortKind kind = PortKind::kAudioIn;
    std::string symbol;  // a C identifier, unique among the module's ports
    PinDescription pin;  // the audio-side pin behind the port (its variable address is the
                         // object's it was read from: use the pin number)
    // kChoiceIn: the choices are 0 to last_choice; the default lies among them.
    int16_t last_choice = 0;
    int16_t default_choice = 0;
};

// DT_FSAMPLE inputs and outputs become audio ports, DT_ENUM inputs integer control ports,
// in pin order. Pins of other kinds have no port: the host keeps their defaults.
std::vector<Port> PortLayout(const std::vector<const PinDescription*>& audio_pins);

// The pin name with every run of characters outside [A-Za-z0-9] turned into one '_', no
// '_' at either end, "pin" for a name with nothing left and "pin_" before a leading digit.
std::string SymbolFromName(const std::string& name);

}  // namespace modhost::lv2
