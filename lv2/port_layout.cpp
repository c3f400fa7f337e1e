// The port layout of a bridged module, shared by the bundle generator and the bridge.
#include "lv2/port_layout.h"

#include <algorithm>

namespace modhost::lv2 {

namespace {

PortKind KindOf(const PinDescription& pin) {
    if (pin.datatype == DT_FSAMPLE) return pin.direction == DR_OUT ? PortKind::kAudioOut : PortKind::kAudioIn;
    return PortKind::kChoiceIn;
}

}  // namespace

size_t CountOf(const std::vector<Port>& ports, PortKind kind) {
    return static_cast<size_t>(std::count_if(ports.begin(), ports.end(), [&](const Port& p) { return p.kind == kind; }));
}

std::vector<Port> PortLayout(const std::vector<const PinDescription*>& audio_pins) {
    std::vector<Port> ports;
    SymbolSet used;
    for (const SymbolPin& named : PluginPins(audio_pins, used)) {
        const PinDescription* pin = named.pin;
        Port port;
        port.index = static_cast<uint32_t>(ports.size());
        port.kind = KindOf(*pin);
        port.symbol = named.symbol;
        port.name = port.kind == PortKind::kAudioIn ? pin->name + " signal" : pin->name;
        port.pin = *pin;
        if (port.kind == PortKind::kChoiceIn) {
            const size_t choices = std::min<size_t>(std::max<size_t>(pin->choices.size(), 1), INT16_MAX);
            port.last_choice = static_cast<int16_t>(choices - 1);
            port.default_choice = std::clamp(pin->DefaultChoice().value_or(int16_t{0}), int16_t{0}, port.last_choice);
            port.toggled = IsOffOn(pin->choices);
            port.enables = IsEnableSwitch(*pin);
            if (port.enables) port.default_choice = 1;
        }
        ports.push_back(std::move(port));
    }
    // The controls come after every port a pin had before, in pin order.
    const size_t pin_ports = ports.size();
    for (size_t signal = 0; signal < pin_ports; ++signal) {
        if (ports[signal].kind != PortKind::kAudioIn) continue;
        Port control;
        control.index = static_cast<uint32_t>(ports.size());
        control.kind = PortKind::kValueIn;
        control.symbol = used.Unique(ports[signal].symbol + "_V");
        control.name = ports[signal].pin.name;
        control.pin = ports[signal].pin;
        control.default_volts = static_cast<float>(control.pin.DefaultVolts().value_or(0.0));
        control.partner = ports[signal].index;
        ports[signal].partner = control.index;
        ports.push_back(std::move(control));
    }
    // A host that runs a plug-in as one multichannel stream in and one out, channel for
    // channel, needs as many ports in the output group as there are audio inputs.
    const size_t audio_in = CountOf(ports, PortKind::kAudioIn), audio_out = CountOf(ports, PortKind::kAudioOut);
    for (size_t channel = audio_out + 1; audio_out > 0 && channel <= audio_in; ++channel) {
        Port spare;
        spare.index = static_cast<uint32_t>(ports.size());
        spare.kind = PortKind::kSpareOut;
        spare.symbol = used.Unique("Unused_channel_" + std::to_string(channel));
        spare.name = "Unused channel " + std::to_string(channel);
        ports.push_back(std::move(spare));
    }
    return ports;
}

}  // namespace modhost::lv2
