// What a module and its pins are, in the words a patch author reads: defaults in volts or
// by choice name, ranges, flags. `modhost info` prints these facts as a table and as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/instance.h"

namespace modhost {

struct VoltRange {
    double low = 0.0;
    double high = 0.0;
};

struct PinFacts {
    int32_t number = -1;  // audio-side pin number; -1 for a GUI-only pin
    std::string name;
    std::string symbol;        // what LV2 hosts and Pd set the pin by (PluginPins); empty for a pin they do not reach
    std::string direction;     // DirectionName
    std::string datatype;      // DataTypeName
    std::string default_text;  // "5 V", "Sine"; empty when the module gives no default
    std::optional<double> default_value;  // volts, or the choice index
    std::vector<std::string> choices;     // DT_ENUM
    std::optional<VoltRange> range;       // DT_FSAMPLE with a range text
    std::string range_text;    // "-5 V to +5 V"; a range text that is no list of numbers as given
    std::vector<std::string> flags;       // words, one per flag bit
};

PinFacts FactsOf(const PinDescription& pin);

struct ModuleFacts {
    std::string file;  // the library, as given
    ModuleDescription module;
    std::vector<PinFacts> pins;  // every description, in the module's order
};

// Loads the library and reads its pins from one instance. Throws LoadError.
ModuleFacts ReadModuleFacts(const std::string& library_path);

// "5 V", "-0.25 V": volts as a patch author writes them.
std::string VoltsText(double volts);

// The words of the pin flag bits ("ui-communication", ...); a bit without a name as hex.
std::vector<std::string> PinFlagWords(int32_t flags);

// The set bits of a module's flags word, counted from 0. The host gives them their meaning.
std::vector<int> FlagBits(int32_t flags);

}  // namespace modhost
