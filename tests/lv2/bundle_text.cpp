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
    for (const auto& [name, symbol] : cases) EXPECT_EQ(modhost::lv2::SymbolFromName(name), symbol) << name;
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
    ASSERT_EQ(ports.size(), 6u);
    std::vector<std::string> symbols;
    for (const auto& port : ports) symbols.push_back(port.symbol);
    EXPECT_EQ(symbols, (std::vector<std::string>{"In", "In_2", "In_3", "In_2_2", "In_V", "In_2_2_V"}));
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
