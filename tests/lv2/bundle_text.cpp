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
    ASSERT_EQ(ports.size(), 4u);
    const std::vector<std::string> symbols = {ports[0].symbol, ports[1].symbol, ports[2].symbol, ports[3].symbol};
    EXPECT_EQ(symbols, (std::vector<std::string>{"In", "In_2", "In_3", "In_2_2"}));
    EXPECT_EQ(ports[1].kind, PortKind::kChoiceIn);
    EXPECT_EQ(ports[1].pin.pin_number, 2);
    EXPECT_EQ(ports[1].last_choice, 2);
    EXPECT_EQ(ports[1].default_choice, 2);
    EXPECT_EQ(ports[2].kind, PortKind::kAudioOut);
    EXPECT_EQ(ports[3].index, 3u);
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
