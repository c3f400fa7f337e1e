// Broken contracts stop the process, naming the condition, the framework file and the line.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>

#include "tests/framework/probe.h"

namespace {

using modhost::Instance;

// Puts a backslash before each character that a regular expression treats specially, so that
// EXPECT_DEATH matches the text as it stands: "a*b" becomes "a\*b". Without this the "||" in
// kPatchStoreRule would be read as an empty alternative, which matches any output, and the test
// could not fail on the wrong message.
std::string Literal(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The failure message as a regular expression: the condition taken literally, then the file.
std::string Failure(const std::string& condition, const std::string& file) {
    // The file is passed without its extension. The line number is matched as any digits, so edits
    // that move the check inside its file do not break the tests.
    return Literal(condition) + ".*se_sdk2/" + file + "\\.cpp:[0-9]+";
}

// A contract the host broke: the message says what the host did, then the condition and
// the place.
std::string HostFailure(const std::string& what) {
    // Only the sentence about the host is matched literally. The condition between the square
    // brackets may be anything, so rewording a check leaves these tests passing as long as its
    // sentence and its file stay the same.
    return "contract failed: " + Literal(what) + " \\[.*\\] \\(.*se_sdk2/SEModule_base\\.cpp:[0-9]+\\)";
}

// Failure() matches this text character for character, uneven spaces included, so it has to change
// together with the condition it quotes. The pieces join into one string, which is why the first
// two end in a space.
const char kPatchStoreRule[] =
    "(((SEPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || (((SEPinProperties*)ptr)->flags & IO_PRIVATE) != 0 "
    "|| ((SEPinProperties*)ptr)->direction == DR_OUT || ( ( (SEPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0";

class Contract : public testing::Test {
protected:
    // The threadsafe style runs the test binary again for each death statement, so code ahead of
    // the statement runs in the child too. GoogleTest restores its flags after each test, hence
    // the setting here and not once for the program.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Contract, RefusedOpcodesFail) {
    for (int32_t opcode : {7, 10}) {
        SCOPED_TRACE(opcode);
        // The instance is built inside the statement, so it lives and dies in the child process,
        // and the loop goes on to the next opcode in the parent.
        EXPECT_DEATH(
            {
                Instance instance(probe::Library());
                instance.Dispatch(opcode);
            },
            HostFailure("the host sent opcode " + std::to_string(opcode) + ", which the interface refuses"));
    }
}

TEST_F(Contract, PatchStoreIsRefusedOnAPlainInputWhenTheHostAsks) {
    struct Case {
        int32_t direction;
        int32_t flags;
        bool allowed;
    };
    // The first three rows each meet exactly one exemption: private, output, or UI communication.
    // The fourth meets none, and the fifth shows that IO_AUDIO_SIDE does not count as one.
    const Case cases[] = {
        {DR_IN, IO_PATCH_STORE | IO_PRIVATE, true},
        {DR_OUT, IO_PATCH_STORE, true},
        {DR_IN, IO_PATCH_STORE | IO_UI_COMMUNICATION, true},
        {DR_IN, IO_PATCH_STORE, false},
        {DR_IN, IO_PATCH_STORE | IO_AUDIO_SIDE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Builds a new instance on each call, so the same steps can run in this process for an
        // allowed pin and inside the death statement for a refused one.
        auto read_description = [&c] {
            Instance instance(probe::Library());
            probe::Describe(instance, {{c.direction, DT_ENUM, c.flags, 1}});
            SEPinProperties properties{};
            return instance.Dispatch(MD_GET_PIN_PROPERTIES, 0, 0, &properties);
        };
        if (c.allowed) {
            EXPECT_EQ(read_description(), 1);
        } else {
            EXPECT_DEATH(read_description(), Failure(kPatchStoreRule, "SEModule_base"));
        }
    }
}

// The stamp has to equal the clock exactly: with the clock at 5, both 6 and 4 are refused, so an
// event may be neither early nor late.
TEST_F(Contract, EventAtAnotherClockFails) {
    for (int32_t skew : {1, -1}) {
        SCOPED_TRACE(skew);
        EXPECT_DEATH(
            {
                Instance instance(probe::Library());
                probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}});
                instance.Open();
                instance.Skip(5);
                HostEvent event{};
                event.time_stamp = instance.Clock() + skew;
                event.event_type = EV_PIN_STATUS;
                instance.SendEvent(event);
            },
            HostFailure("the host sent an event stamped " + std::to_string(5 + skew) + " at sample clock 5"));
    }
}

// Describing a pin does not give the host one. Open is left out here, so the host still holds none
// while the description already calls for one.
TEST_F(Contract, PinBeforeOpenFails) {
    EXPECT_DEATH(
        {
            Instance instance(probe::Library());
            probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}});
            probe::Ask(instance, probe::kGetPin, 0);
        },
        HostFailure("the host holds no pins, the module needs 1 sample pin"));
}

// A module asks only for pins it describes and a host sends events only for pins it holds:
// any other number is refused, not read from outside the pin array.
TEST_F(Contract, PinNumberOutsideTheHostsPinsFails) {
    for (int32_t number : {2, 3, -1, INT32_MIN}) {
        SCOPED_TRACE(number);
        // Pin 2 is described but not held, so the message compares the three sample pins needed
        // with the two held. Pin 3 is beyond the description as well, so the message names the
        // number asked for.
        const std::string asked = number == 2 ? "the host holds 2 pins, the module needs 3 sample pins"
                                              : "the host holds 2 pins, the module asks for pin 3";
        EXPECT_DEATH(
            {
                Instance instance(probe::Library());
                probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_ENUM, 0, 1}, {DR_OUT, DT_FSAMPLE, 0, 1}});
                instance.SetPinCount(2);
                instance.Open();
                probe::Ask(instance, probe::kGetPin, number);
            },
            number < 0 ? Failure("index >= 0", "SEModule_base") : HostFailure(asked));
        // Here two pins are described and held, so 2 is the first number outside. The zeroed event
        // carries stamp 0, which agrees with the clock after Open, so the pin number is what gets
        // refused.
        EXPECT_DEATH(
            {
                Instance instance(probe::Library());
                probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_ENUM, 0, 1}});
                instance.Open();
                HostEvent event{};
                event.event_type = EV_PIN_STATUS;
                event.ptr_value = number;
                instance.SendEvent(event);
            },
            HostFailure("the host sent a status for pin " + std::to_string(number) + " and holds 2 pins"));
    }
}

// Every process call has at least one sample, so a smaller block is a broken host; a rate is
// the host's business and is kept whatever it is.
TEST_F(Contract, BlockSizeBelowOneFailsButAnySampleRateIsKept) {
    for (int32_t size : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(size);
        EXPECT_DEATH(
            {
                Instance instance(probe::Library());
                instance.Dispatch(MD_SET_BLOCK_SIZE, 0, size);
            },
            HostFailure("the host set a block size of " + std::to_string(size) +
                        "; a process call has at least one sample"));
    }
    Instance instance(probe::Library());
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        instance.Dispatch(MD_SET_SAMPLE_RATE, 0, 0, nullptr, rate);
        const float kept = probe::Report(instance).sample_rate;
        // Compared as bytes because a NaN is unequal even to itself, so EXPECT_EQ on the floats
        // would fail for the last rate.
        EXPECT_EQ(std::memcmp(&kept, &rate, sizeof rate), 0) << rate;
    }
    instance.Dispatch(MD_SET_BLOCK_SIZE, 0, 1);
    EXPECT_EQ(probe::Report(instance).block_size, 1);
}

// The pin is opened and its number is valid, so the only thing left to refuse is its type: a
// current sample exists just for DT_FSAMPLE pins.
TEST_F(Contract, CurrentSampleOfAnEnumPinFails) {
    EXPECT_DEATH(
        {
            Instance instance(probe::Library());
            probe::Describe(instance, {{DR_IN, DT_ENUM, 0, 1}});
            instance.Open();
            float value = 0.0f;
            probe::Ask(instance, probe::kCurrentSample, 0, &value);
        },
        Failure("m_datatype == DT_FSAMPLE", "SEPin"));
}

}  // namespace
