// The port layout of a bridged module, shared by the bundle generator and the bridge.
#include "lv2/port_layout.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

namespace modhost::lv2 {

namespace {

std::optional<PortKind> KindOf(const PinDescription& pin) {
    if (pin.datatype == DT_FSAMPLE) return pin.direction == DR_OUT ? PortKind::kAudioOut : PortKind::kAudioIn;
    if (pin.datatype == DT_ENUM && pin.direction == DR_IN) return PortKind::kChoiceIn;
    return std::nullopt;
}

// Later pins of an already used symbol get "_2", "_3", ... in pin order, so symbols stay
// the same from one build to the next.
std::string UniqueSymbol(const std::string& symbol, std::set<std::string>& used) {
    std::string candidate = symbol;
    for (int suffix = 2; !used.insert(candidate).second; ++suffix) candidate = symbol + "_" + std::to_string(suffix);
    return candidate;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsOffOn(const std::vector<std::string>& choices) {
    return choices.size() == 2 && Lower(choices[0]) == "off" && Lower(choices[1]) == "on";
}

}  // namespace

std::string SymbolFromName(const std::string& name) {
    std::string symbol;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80)
            symbol += c;
        else if (!symbol.empty() && symbol.back() != '_')
            symbol += '_';
    }
    if (!symbol.empty() && symbol.back() == '_') symbol.pop_back();
    if (symbol.empty()) return "pin";
    if (std::isdigit(static_cast<unsigned char>(symbol.front())) != 0) return "pin_" + symbol;
    return symbol;
}

size_t CountOf(const std::vector<Port>& ports, PortKind kind) {
    return static_cast<size_t>(std::count_if(ports.begin(), ports.end(), [&](const Port& p) { return p.kind == kind; }));
}

bool HasChannelForChannelForm(const std::vector<Port>& plain_ports) {
    const size_t audio_out = CountOf(plain_ports, PortKind::kAudioOut);
    return audio_out > 0 && CountOf(plain_ports, PortKind::kAudioIn) > audio_out;
}

std::vector<Port> PortLayout(const std::vector<const PinDescription*>& audio_pins, PluginForm form) {
    std::vector<Port> ports;
    std::set<std::string> used;
    for (const PinDescription* pin : audio_pins) {
        const std::optional<PortKind> kind = KindOf(*pin);
        if (!kind) continue;
        Port port;
        port.index = static_cast<uint32_t>(ports.size());
        port.kind = *kind;
        port.symbol = UniqueSymbol(SymbolFromName(pin->name), used);
        port.name = port.kind == PortKind::kAudioIn ? pin->name + " signal" : pin->name;
        port.pin = *pin;
        if (port.kind == PortKind::kChoiceIn) {
            const size_t choices = std::min<size_t>(std::max<size_t>(pin->choices.size(), 1), INT16_MAX);
            port.last_choice = static_cast<int16_t>(choices - 1);
            port.default_choice = std::clamp(pin->DefaultChoice().value_or(int16_t{0}), int16_t{0}, port.last_choice);
            port.toggled = IsOffOn(pin->choices);
            // A module switched off by default is silent in a host that just adds it.
            port.enables = port.toggled && Lower(pin->name) == "active";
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
        control.symbol = UniqueSymbol(ports[signal].symbol + "_V", used);
        control.name = ports[signal].pin.name;
        control.pin = ports[signal].pin;
        control.default_volts = static_cast<float>(control.pin.DefaultVolts().value_or(0.0));
        control.partner = ports[signal].index;
        ports[signal].partner = control.index;
        ports.push_back(std::move(control));
    }
    // A host that runs a plug-in as one multichannel stream in and one out, channel for
    // channel, needs as many ports in the output group as there are audio inputs.
    if (form == PluginForm::kPlain) return ports;
    const size_t audio_in = CountOf(ports, PortKind::kAudioIn), audio_out = CountOf(ports, PortKind::kAudioOut);
    for (size_t channel = audio_out + 1; audio_out > 0 && channel <= audio_in; ++channel) {
        Port spare;
        spare.index = static_cast<uint32_t>(ports.size());
        spare.kind = PortKind::kSpareOut;
        spare.symbol = UniqueSymbol("Unused_channel_" + std::to_string(channel), used);
        spare.name = "Unused channel " + std::to_string(channel);
        ports.push_back(std::move(spare));
    }
    return ports;
}

}  // namespace modhost::lv2
