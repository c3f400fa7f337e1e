// Pins made at open: flags, the host's pin count, repeat-last, storage by data type, status.
#include <gtest/gtest.h>

#include <string>

#include "tests/framework/probe.h"

namespace {

using modhost::Instance;
using probe::PinPlan;

// Where a made pin's variable must point.
constexpr int32_t kOwnStorage = -1;  // the pin's own storage
// Negative markers cannot collide with a slot number, since slots count from 0.
constexpr int32_t kNoVariable = -2;  // null
constexpr int32_t kNotMade = -3;     // a pin object the framework never initialised
// Any value >= 0: the module slot of that description.

struct ExpectedPin {
    // Not compared when variable is kNotMade; such rows put 0 here as filler.
    int32_t datatype;
    // A slot follows the description's index, not the pin number. In the first case description 1
    // is GUI-only, so pin 1 comes from description 2 and must point at slot 2.
    int32_t variable;
};

struct LayoutCase {
    std::string name;
    std::vector<PinPlan> layouts;
    // Set apart from the number of layouts on purpose: a lower count cuts pins off, and a higher
    // one leaves pins that only a repeating last description fills.
    int32_t host_pin_count;  // answered to HC_GET_PIN_COUNT
    // Indexed by pin number; an empty list means no single pin is looked at.
    std::vector<ExpectedPin> pins;
    // Each list climbs from 0 to one past the last description used, then steps back by one to
    // look at that last one again. Two descriptions give 0, 1, 2, 1; when no pin is made the step
    // back from 0 gives -1.
    std::vector<int32_t> descriptions_read;  // during MD_OPEN
    // Only sample pins on their own storage ask for a buffer; a pin with a module variable asks
    // for none during the open.
    std::vector<int32_t> buffers_asked;      // HC_GET_PIN_BUFFER indices during MD_OPEN
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by name instead of
// as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Alone, this flag makes a description GUI-only: it is read but gets no pin. Together with
// IO_AUDIO_SIDE it does get one, as the first case shows with both.
constexpr int32_t kUi = IO_UI_COMMUNICATION;
constexpr int32_t kUiAudio = IO_UI_COMMUNICATION | IO_AUDIO_SIDE;

// The third value of a PinPlan holds the flags; the fourth is 1 when the description has a module
// variable and 0 when it has none. In the repeat-last case two descriptions meet a host count of
// 5, so pins 2, 3 and 4 are copies of description 1, and the buffers asked for are 1 to 4.
const LayoutCase kLayouts[] = {
    {"gui_only_pin_takes_no_pin_number",
     {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_ENUM, kUi, 1}, {DR_IN, DT_ENUM, kUiAudio, 1}, {DR_OUT, DT_FSAMPLE, 0, 1}},
     3,
     {{DT_FSAMPLE, 0}, {DT_ENUM, 2}, {DT_FSAMPLE, 3}},
     {0, 1, 2, 3, 4, 3},
     {}},
    {"host_count_below_the_descriptions",
     {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_FSAMPLE, 0, 1}, {DR_OUT, DT_FSAMPLE, 0, 1}},
     2,
     {{DT_FSAMPLE, 0}, {DT_FSAMPLE, 1}},
     {0, 1, 2, 1},
     {}},
    {"repeat_last_gives_three_more_pins_their_own_buffers",
     {{DR_IN, DT_ENUM, 0, 1}, {DR_IN, DT_FSAMPLE, IO_REPEAT_LAST, 0}},
     5,
     {{DT_ENUM, 0}, {DT_FSAMPLE, kOwnStorage}, {DT_FSAMPLE, kOwnStorage}, {DT_FSAMPLE, kOwnStorage},
      {DT_FSAMPLE, kOwnStorage}},
     {0, 1, 2, 1},
     {1, 2, 3, 4}},
    {"repeated_pins_never_share_the_module_variable",
     {{DR_IN, DT_FSAMPLE, IO_REPEAT_LAST, 1}},
     3,
     {{DT_FSAMPLE, 0}, {DT_FSAMPLE, kOwnStorage}, {DT_FSAMPLE, kOwnStorage}},
     {0, 1, 0},
     {1, 2}},
    {"repeat_flag_before_the_last_description_repeats_nothing",
     {{DR_IN, DT_FSAMPLE, IO_REPEAT_LAST, 1}, {DR_OUT, DT_FSAMPLE, 0, 1}},
     4,
     {{DT_FSAMPLE, 0}, {DT_FSAMPLE, 1}, {0, kNotMade}, {0, kNotMade}},
     {0, 1, 2, 1},
     {}},
    {"gui_only_last_description_repeats_nothing",
     {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_FSAMPLE, kUi | IO_REPEAT_LAST, 0}},
     3,
     {{DT_FSAMPLE, 0}, {0, kNotMade}, {0, kNotMade}},
     {0, 1, 2, 1},
     {}},
    {"audio_side_ui_pin_repeats",
     {{DR_IN, DT_ENUM, kUiAudio | IO_REPEAT_LAST, 0}},
     3,
     {{DT_ENUM, kOwnStorage}, {DT_ENUM, kOwnStorage}, {DT_ENUM, kOwnStorage}},
     {0, 1, 0},
     {}},
    {"storage_by_data_type_without_a_variable",
     {{DR_IN, 0, 0, 0}, {DR_IN, 1, 0, 0}, {DR_IN, 2, 0, 0}, {DR_IN, 3, 0, 0}, {DR_IN, 4, 0, 0},
      {DR_IN, 5, 0, 0}, {DR_IN, 6, 0, 0}, {DR_IN, 7, 0, 0}, {DR_IN, 8, 0, 0}},
     9,
     {{0, kOwnStorage}, {1, kNoVariable}, {2, kNoVariable}, {3, kNoVariable}, {4, kOwnStorage},
      {5, kOwnStorage}, {6, kOwnStorage}, {7, kNoVariable}, {8, kOwnStorage}},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8},
     {5}},
    {"every_data_type_keeps_the_module_variable",
     {{DR_IN, 0, 0, 1}, {DR_IN, 3, 0, 1}, {DR_IN, 4, 0, 1}, {DR_IN, 5, 0, 1}, {DR_IN, 8, 0, 1}},
     5,
     {{0, 0}, {3, 1}, {4, 2}, {5, 3}, {8, 4}},
     {0, 1, 2, 3, 4, 5, 4},
     {}},
    {"no_descriptions_asks_for_minus_one", {}, 0, {}, {0, -1}, {}},
    {"host_count_zero_makes_no_pins", {{DR_IN, DT_FSAMPLE, 0, 1}}, 0, {}, {0, -1}, {}},
    {"negative_host_count_makes_no_pins", {{DR_IN, DT_FSAMPLE, 0, 1}}, -2, {}, {0, -1}, {}},
};

class PinLayout : public testing::TestWithParam<LayoutCase> {};

// Descriptions and the pin count have to be in place before Open, because the pins are made from
// both while the module handles MD_OPEN.
TEST_P(PinLayout, OpenMakesExactlyTheseAudioSidePins) {
    const LayoutCase& c = GetParam();
    Instance instance(probe::Library());
    probe::Describe(instance, c.layouts);
    instance.SetPinCount(c.host_pin_count);
    instance.Pins();
    // Clearing after Pins() keeps anything the module logged earlier out of descriptions_read,
    // which must cover the open alone.
    probe::Ask(instance, probe::kClearLogs);
    instance.Open();

    const probe::ModuleReport report = probe::Report(instance);
    EXPECT_EQ(probe::Items(report.descriptions_read), c.descriptions_read);
    EXPECT_EQ(probe::IndicesOf(instance, HC_GET_PIN_BUFFER), c.buffers_asked);
    // A count of 0 and one of -2 must both leave the module without pins.
    EXPECT_EQ(report.has_pins != 0, c.host_pin_count > 0);

    for (int32_t number = 0; number < static_cast<int32_t>(c.pins.size()); ++number) {
        SCOPED_TRACE("pin " + std::to_string(number));
        const ExpectedPin& expected = c.pins[number];
        const probe::PinReport pin = probe::Pin(instance, number);
        // A null module pointer marks the untouched pin object, so its other fields carry no
        // meaning and are skipped.
        if (expected.variable == kNotMade) {
            EXPECT_EQ(pin.module, nullptr);
            continue;
        }
        EXPECT_EQ(pin.module, report.self);
        EXPECT_EQ(pin.index, number);
        EXPECT_EQ(pin.datatype, expected.datatype);
        EXPECT_EQ(pin.status, PS_STATIC);
        // A sample pin's own storage holds a buffer address, while own storage of another type
        // starts at zero.
        const bool own_buffer = expected.variable == kOwnStorage && expected.datatype == DT_FSAMPLE;
        // Pins that point at a module slot or at null must leave their own value zero too. In the
        // repeat-last case pin 0 expects 0 and pin 1 expects the address of Buffer(1).
        EXPECT_EQ(pin.own_value_bits, own_buffer ? reinterpret_cast<uintptr_t>(instance.Buffer(number)) : 0u);
        if (expected.variable == kOwnStorage) {
            EXPECT_EQ(pin.variable, pin.own_value);
        } else if (expected.variable == kNoVariable) {
            EXPECT_EQ(pin.variable, nullptr);
        } else {
            EXPECT_EQ(pin.variable, report.slots[expected.variable]);
        }
        // Whichever storage a sample pin uses, it names the buffer the host holds for it.
        if (expected.datatype == DT_FSAMPLE) {
            // The variable is a pointer to a float pointer, hence the double indirection. A row
            // must not pair DT_FSAMPLE with kNoVariable, because this dereference runs even after
            // an expectation above has failed.
            EXPECT_EQ(*static_cast<float**>(pin.variable), instance.Buffer(number));
        }
    }
}

// GoogleTest requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Framework, PinLayout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(PinOpen, OpeningAgainRebuildsThePinsForTheNewCount) {
    Instance instance(probe::Library());
    probe::Describe(instance, {{DR_IN, DT_FSAMPLE, IO_REPEAT_LAST, 0}});
    instance.SetPinCount(1);
    instance.Open();
    instance.SetPinCount(3);
    // Without this the list would also hold the first open's request for buffer 0. With it, seeing
    // 0, 1, 2 proves that pin 0 was built anew and not just extended by two more.
    instance.ClearCalls();
    instance.Open();
    EXPECT_EQ(probe::IndicesOf(instance, HC_GET_PIN_BUFFER), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(probe::Pin(instance, 2).own_value_bits, reinterpret_cast<uintptr_t>(instance.Buffer(2)));
}

TEST(PinStatus, TheModuleSeesTheNewStatusAndAOneTimeChangeReadsStaticAfter) {
    struct Case {
        int32_t sent;
        int32_t seen;
        // Status stored in the pin once the event has been handled, as opposed to what the module
        // read while handling it.
        int32_t after;
    };
    for (const Case& c : {Case{PS_CHANGED_ONCE, PS_CHANGED_ONCE, PS_STATIC}, Case{PS_STREAMING, PS_STREAMING, PS_STREAMING},
                          Case{PS_STATIC, PS_STATIC, PS_STATIC}}) {
        SCOPED_TRACE(c.sent);
        // A new instance for each case, so no status or log entry carries over from the previous
        // one.
        Instance instance(probe::Library());
        probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_ENUM, 0, 1}});
        instance.Open();
        instance.Skip(40);
        instance.SendStatus(1, c.sent);
        // Exactly one entry is expected, so the open itself must not report a status.
        const std::vector<probe::StatusSeen> seen = {{1, c.seen}};
        EXPECT_EQ(probe::Items(probe::Report(instance).statuses), seen);
        EXPECT_EQ(probe::Pin(instance, 1).status, c.after);
        EXPECT_EQ(probe::Pin(instance, 0).status, PS_STATIC);
    }
}

TEST(PinStatus, StreamingThenAOneTimeChangeEndsStatic) {
    Instance instance(probe::Library());
    probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}});
    instance.Open();
    instance.SendStatus(0, PS_STREAMING);
    EXPECT_EQ(probe::Pin(instance, 0).status, PS_STREAMING);
    instance.SendStatus(0, PS_CHANGED_ONCE);
    EXPECT_EQ(probe::Pin(instance, 0).status, PS_STATIC);
    // The one-time change does not fall back to streaming afterwards, yet the module still sees
    // both events in the order sent.
    const std::vector<probe::StatusSeen> seen = {{0, PS_STREAMING}, {0, PS_CHANGED_ONCE}};
    EXPECT_EQ(probe::Items(probe::Report(instance).statuses), seen);
}

}  // namespace
