// The names plug-in hosts set a module's pins by: C identifiers made from the pin names,
// the same in every bridge, so a user learns one spelling.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/instance.h"

namespace modhost {

// The pin name with every run of characters outside [A-Za-z0-9] turned into one '_', no
// '_' at either end, "pin" for a name with nothing left and "pin_" before a leading digit.
std::string SymbolFromName(const std::string& name);

// Hands out symbols unique among those it gave: a symbol already given gets "_2", "_3", ...
class SymbolSet {
public:
    std::string Unique(const std::string& symbol);

private:
    std::set<std::string> m_used;
};

// A pin a plug-in host reaches, under its symbol.
struct SymbolPin {
    const PinDescription* pin;
    std::string symbol;
};

// The pins a plug-in host reaches, in pin order: every DT_FSAMPLE pin (a signal in or out)
// and every DT_ENUM input (a choice); later pins of a symbol already used get a suffix, so
// symbols stay the same from one build to the next. The symbols are taken from `symbols`.
std::vector<SymbolPin> PluginPins(const std::vector<const PinDescription*>& audio_pins, SymbolSet& symbols);

// Two choices, OFF and ON in any letter case.
bool IsOffOn(const std::vector<std::string>& choices);

// The module's "Active" OFF/ON switch: ON in a fresh plug-in, since a module switched off
// by default is silent in a host that just adds it.
bool IsEnableSwitch(const PinDescription& pin);

}  // namespace modhost
