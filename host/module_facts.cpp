// Module and pin descriptions turned into readable defaults, ranges and flag words.
#include "host/module_facts.h"

#include "host/pin_symbols.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace modhost {

namespace {

// Turns the raw pin and module descriptions of a library into facts fit for printing.
// ReadModuleFacts loads the library, lets one Instance read the descriptions and passes each to
// FactsOf, which picks a default, words the flags and parses the range with the helpers here.
// Symbols follow in a second pass, because they are worked out over the audio-side pins together
// and then written back by description index.
struct FlagName {
    int32_t bit;
    const char* word;
};

// The order here is the order of the words in the output. A bit missing from this table still
// shows, as hex.
constexpr FlagName kPinFlags[] = {
    {IO_REPEAT_LAST, "repeat-last"},   {IO_PRIVATE, "private"},         {IO_UI_COMMUNICATION, "ui-communication"},
    {IO_AUDIO_SIDE, "audio-side"},     {IO_PATCH_STORE, "patch-store"},
};

// A range text is a comma-separated list of volts ("5,-5,5,-5"); the range spans them all.
std::optional<VoltRange> ParseRange(const std::string& text) {
    // Stays empty until the first item is read, so an empty text yields no range instead of 0 to
    // 0.
    std::optional<VoltRange> range;
    std::stringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        double volts = 0.0;
        const char* end = item.data() + item.size();
        const auto [stop, error] = std::from_chars(item.data(), end, volts);
        // One bad item rejects the whole text. The number must fill its item, so "5V" and " 5"
        // both fail, and from_chars also accepts "inf" and "nan", which the finite test turns
        // away.
        if (error != std::errc() || stop != end || !std::isfinite(volts)) return std::nullopt;
        if (!range) range = VoltRange{volts, volts};
        range->low = std::min(range->low, volts);
        range->high = std::max(range->high, volts);
    }
    return range;
}

std::string ChoiceText(int16_t index, const std::vector<std::string>& choices) {
    if (index >= 0 && index < static_cast<int>(choices.size())) return choices[index];
    return "index " + std::to_string(index) + " (no such choice)";
}

}  // namespace

std::string VoltsText(double volts) {
    std::ostringstream text;
    text << volts << " V";
    return text.str();
}

std::vector<std::string> PinFlagWords(int32_t flags) {
    std::vector<std::string> words;
    for (const FlagName& flag : kPinFlags)
        if ((flags & flag.bit) != 0) words.push_back(flag.word);
    int32_t unnamed = flags;
    for (const FlagName& flag : kPinFlags) unnamed &= ~flag.bit;
    for (int bit = 0; bit < 32; ++bit) {
        // Unsigned, so that bit 31 can be shifted and tested like the others.
        const uint32_t mask = uint32_t{1} << bit;
        if ((static_cast<uint32_t>(unnamed) & mask) == 0) continue;
        std::ostringstream hex;
        hex << "0x" << std::hex << mask;
        words.push_back(hex.str());
    }
    return words;
}

std::vector<int> FlagBits(int32_t flags) {
    std::vector<int> bits;
    for (int bit = 0; bit < 32; ++bit)
        if ((static_cast<uint32_t>(flags) >> bit) & 1u) bits.push_back(bit);
    return bits;
}

PinFacts FactsOf(const PinDescription& pin) {
    PinFacts facts;
    facts.number = pin.pin_number;
    facts.name = pin.name;
    facts.direction = DirectionName(pin.direction);
    facts.datatype = DataTypeName(pin.datatype);
    facts.choices = pin.choices;
    facts.flags = PinFlagWords(pin.flags);
    // A choice is tried before volts. When neither exists, both default fields stay empty.
    if (const std::optional<int16_t> choice = pin.DefaultChoice()) {
        facts.default_value = *choice;
        facts.default_text = ChoiceText(*choice, pin.choices);
    } else if (const std::optional<double> volts = pin.DefaultVolts()) {
        facts.default_value = *volts;
        facts.default_text = VoltsText(*volts);
    }
    if (pin.datatype == DT_FSAMPLE && pin.datatype_extra) {
        // "5,-5,5,-5" gives low -5 and high 5, shown as "-5 V to +5 V": the minus comes with the
        // number, the plus has to be added. An unparsable text is shown as given.
        facts.range = ParseRange(*pin.datatype_extra);
        facts.range_text = facts.range ? VoltsText(facts.range->low) + " to " + (facts.range->high > 0 ? "+" : "") +
                                             VoltsText(facts.range->high)
                                       : *pin.datatype_extra;
    }
    return facts;
}

ModuleFacts ReadModuleFacts(const std::string& library_path) {
    const std::shared_ptr<ModuleLibrary> library = ModuleLibrary::Load(library_path);
    ModuleFacts facts{library_path, library->Description(), {}};
    Instance instance(library);
    for (const PinDescription& pin : instance.Pins()) facts.pins.push_back(FactsOf(pin));
    // The description index can address facts.pins because the loop above pushed one entry per
    // description, in order. GUI-only pins are not among the audio pins and keep an empty symbol.
    SymbolSet symbols;
    for (const SymbolPin& named : PluginPins(instance.AudioPins(), symbols))
        facts.pins[static_cast<size_t>(named.pin->description_index)].symbol = named.symbol;
    return facts;
}

}  // namespace modhost
