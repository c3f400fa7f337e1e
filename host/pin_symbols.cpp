// Pin symbols for plug-in hosts, shared by the LV2 bundles and the Pd classes.
#include "host/pin_symbols.h"

#include <cctype>

namespace modhost {

namespace {

std::string Lower(std::string text) {
    // The cast matters: std::tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ReachedByHosts(const PinDescription& pin) {
    return pin.datatype == DT_FSAMPLE || (pin.datatype == DT_ENUM && pin.direction == DR_IN);
}

}  // namespace

std::string SymbolFromName(const std::string& name) {
    std::string symbol;
    for (const char c : name) {
        // isalnum follows the C locale, so the 0x80 test keeps non-ASCII bytes out of the
        // identifier.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80)
            symbol += c;
        else if (!symbol.empty() && symbol.back() != '_')
            symbol += '_';
    }
    // One pop is enough, as the loop never appends two '_' in a row: "Pitch (Hz)" gives
    // "Pitch_Hz_", then "Pitch_Hz".
    if (!symbol.empty() && symbol.back() == '_') symbol.pop_back();
    if (symbol.empty()) return "pin";
    if (std::isdigit(static_cast<unsigned char>(symbol.front())) != 0) return "pin_" + symbol;
    return symbol;
}

std::string SymbolSet::Unique(const std::string& symbol) {
    std::string candidate = symbol;
    // The insert both tests and reserves a candidate. After "Out" and "Out_2" are taken, a pin
    // whose own symbol is "Out_2" gets "Out_2_2".
    for (int suffix = 2; !m_used.insert(candidate).second; ++suffix) candidate = symbol + "_" + std::to_string(suffix);
    return candidate;
}

// The result keeps the given pointers, so the descriptions must outlive it. Skipped pins use up no
// symbol.
std::vector<SymbolPin> PluginPins(const std::vector<const PinDescription*>& audio_pins, SymbolSet& symbols) {
    std::vector<SymbolPin> pins;
    for (const PinDescription* pin : audio_pins)
        if (ReachedByHosts(*pin)) pins.push_back({pin, symbols.Unique(SymbolFromName(pin->name))});
    return pins;
}

// The size test comes first, guarding both index accesses.
bool IsOffOn(const std::vector<std::string>& choices) {
    return choices.size() == 2 && Lower(choices[0]) == "off" && Lower(choices[1]) == "on";
}

bool IsEnableSwitch(const PinDescription& pin) { return IsOffOn(pin.choices) && Lower(pin.name) == "active"; }

}  // namespace modhost
