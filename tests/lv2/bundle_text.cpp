// What the bundle generator derives from any module's texts: port symbols that LV2 accepts
// and Turtle literals that parse, whatever names and bytes a module uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lv2/port_layout.h"
#include "lv2/turtle.h"

namespace {

using modhost::PinDescription;
using modhost::lv2::PortKind;

TEST(Lv2BundleText, SymbolsAreCIdentifiersMadeFromThePinNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mix +/-5", "Mix_5"},       {"Pulse2: Slew/Rounding", "Pulse2_Slew_Rounding"},
        {"  Mod.Out  ", "Mod_Out"},  {"5V In", "pin_5V_In"},
        {"", "pin"},                 {"+/-", "pin"},
        {"Gr\xFC\xDF" "e", "Gr_e"},  {"a__b", "a_b"},
    };
    for (const auto& [name, symbol] : cases) EXPECT_EQ(modhost::SymbolFromName(name), symbol) << name;
}

PinDescription Pin(int32_t number, int32_t direction, int32_t datatype, const std::string& name) {
    PinDescription pin;
    pin.pin_number = number;
    pin.direction = direction;
    pin.datatype = datatype;
    pin.name = name;
    return pin;
}

TEST(Lv2BundleText, ThePortsAreTheMappablePinsInOrderWithUniqueSymbols) {
    std::vector<PinDescription> pins = {
        Pin(0, DR_IN, DT_FSAMPLE, "In"),   Pin(1, DR_OUT, DT_ENUM, "State"),  // no port: an enum output
        Pin(2, DR_IN, DT_ENUM, "In"),      Pin(3, DR_IN, 6, "Word"),          // no port: a 32-bit value
        Pin(4, DR_OUT, DT_FSAMPLE, "In!"), Pin(5, DR_IN, DT_FSAMPLE, "In_2"),
    };
    pins[2].choices = {"A", "B", "C"};
    pins[2].default_value = "7";  // beyond the choices: the port's default is the last one
    std::vector<const PinDescription*> audio_pins;
    for (const PinDescription& pin : pins) audio_pins.push_back(&pin);

    const auto ports = modhost::lv2::PortLayout(audio_pins);
    ASSERT_EQ(ports.size(), 7u);
    std::vector<std::string> symbols;
    for (const auto& port : ports) symbols.push_back(port.symbol);
    EXPECT_EQ(symbols, (std::vector<std::string>{"In", "In_2", "In_3", "In_2_2", "In_V", "In_2_2_V", "Unused_channel_2"}));
    EXPECT_EQ(ports[1].kind, PortKind::kChoiceIn);
    EXPECT_EQ(ports[1].pin.pin_number, 2);
    EXPECT_EQ(ports[1].last_choice, 2);
    EXPECT_EQ(ports[1].default_choice, 2);
    EXPECT_EQ(ports[2].kind, PortKind::kAudioOut);
    EXPECT_EQ(ports[3].index, 3u);
    // Each signal input and its control name each other, the control after every pin's port.
    EXPECT_EQ(ports[4].kind, PortKind::kValueIn);
    EXPECT_EQ(ports[0].partner, 4u);
    EXPECT_EQ(ports[4].partner, 0u);
    EXPECT_EQ(ports[3].partner, 5u);
    EXPECT_EQ(ports[5].partner, 3u);
    EXPECT_EQ(ports[5].pin.pin_number, 5);
}

// The output group gets a port for every audio input: spare outputs after every other port
// make up what the audio outputs lack, and a pin named like a spare keeps its own symbol.
TEST(Lv2BundleText, SpareOutputsMakeTheOutputsAsManyAsTheAudioInputs) {
    struct Row {
        int inputs, outputs;
        std::vector<std::string> spares;
    };
    const Row rows[] = {
        {4, 1, {"Unused_channel_2", "Unused_channel_3", "Unused_channel_4"}},
        {3, 1, {"Unused_channel_2", "Unused_channel_3"}},
        {1, 1, {}},
        {1, 2, {}},
        {0, 1, {}},
        {2, 0, {}},  // no output group to fill
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.inputs) + " in, " + std::to_string(row.outputs) + " out");
        std::vector<PinDescription> pins;
        for (int i = 0; i < row.inputs; ++i) pins.push_back(Pin(i, DR_IN, DT_FSAMPLE, i == 0 ? "Unused channel 2" : "In"));
        for (int o = 0; o < row.outputs; ++o) pins.push_back(Pin(row.inputs + o, DR_OUT, DT_FSAMPLE, "Out"));
        std::vector<const PinDescription*> audio_pins;
        for (const PinDescription& pin : pins) audio_pins.push_back(&pin);
        const auto ports = modhost::lv2::PortLayout(audio_pins);
        const size_t first_spare = ports.size() - row.spares.size();
        for (size_t index = 0; index < ports.size(); ++index)
            EXPECT_EQ(ports[index].kind == PortKind::kSpareOut, index >= first_spare) << index;
        std::vector<std::string> spares;
        for (size_t index = first_spare; index < ports.size(); ++index) spares.push_back(ports[index].symbol);
        // A pin already holds "Unused_channel_2": the spare of that name takes a suffix.
        std::vector<std::string> expected = row.spares;
        for (std::string& symbol : expected)
            if (symbol == "Unused_channel_2" && row.inputs > 0) symbol += "_2";
        EXPECT_EQ(spares, expected);
    }
}

TEST(Lv2BundleText, OnlyAnOffOnChoiceNamedActiveEnablesThePluginAndStartsOn) {
    struct Row {
        const char* name;
        std::vector<std::string> choices;
        bool toggled, enables;
        int16_t default_choice;
    };
    const Row rows[] = {
        {"Active", {"OFF", "ON"}, true, true, 1},
        {"active", {"Off", "On"}, true, true, 1},
        {"HOLD", {"OFF", "ON"}, true, false, 0},
        {"Active", {"Low", "High"}, false, false, 0},
        {"Active", {"OFF", "ON", "AUTO"}, false, false, 0},
    };
    for (const Row& row : rows) {
        std::vector<PinDescription> pins = {Pin(0, DR_IN, DT_ENUM, row.name)};
        pins[0].choices = row.choices;
        pins[0].default_value = "0";
        const auto ports = modhost::lv2::PortLayout({&pins[0]});
        ASSERT_EQ(ports.size(), 1u);
        SCOPED_TRACE(std::string(row.name) + " " + row.choices[0]);
        EXPECT_EQ(ports[0].toggled, row.toggled);
        EXPECT_EQ(ports[0].enables, row.enables);
        EXPECT_EQ(ports[0].default_choice, row.default_choice);
    }
}

TEST(Lv2BundleText, TurtleLiteralsEscapeQuotesControlsAndLatin1Bytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"two\nlines\ttab", "\"two\\nlines\\ttab\""},
        {"\x01", "\"\\u0001\""},
        {"caf\xE9", "\"caf\\u00E9\""},
    };
    for (const auto& [text, literal] : cases) EXPECT_EQ(modhost::lv2::TurtleString(text), literal);
}

}  // namespace
