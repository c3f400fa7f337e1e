// Values, choices and times as patch files and the command line write them.
#include <gtest/gtest.h>

#include "host/patch/values.h"

namespace {

using modhost::PatchError;

// A bare number is volts too, as the host shows values: 5 and "5V" are the same 0.5.
TEST(PatchValues, SampleValuesInVolts) {
    const struct { const char* text; float sample; } cases[] = {
        {"5V", 0.5f}, {"5", 0.5f}, {"-2.5V", -0.25f}, {"+10v", 1.0f}, {"-250mV", -0.025f}, {"0.5", 0.05f},
        {"-1e-3", -0.0001f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(modhost::ParseSampleValue(c.text), c.sample) << c.text;
    for (const char* bad : {"", "V", "5 V", "five", "nan", "infV", "1e40", "5VV", "0x10"})
        EXPECT_THROW(modhost::ParseSampleValue(bad), PatchError) << bad;
}

TEST(PatchValues, ChoicesByNameCaseOrIndex) {
    const std::vector<std::string> choices{"OFF", "ON", "Saw", "saw2"};
    EXPECT_EQ(modhost::ParseChoice("ON", choices), 1);
    EXPECT_EQ(modhost::ParseChoice("on", choices), 1);
    EXPECT_EQ(modhost::ParseChoice("SAW", choices), 2);
    EXPECT_EQ(modhost::ParseChoice("3", choices), 3);
    EXPECT_THROW(modhost::ParseChoice("4", choices), PatchError);
    EXPECT_THROW(modhost::ParseChoice("-1", choices), PatchError);
    EXPECT_THROW(modhost::ParseChoice("Sawx", choices), PatchError);
    // Two choices that differ only in letter case need the exact spelling.
    const std::vector<std::string> twins{"Low", "LOW"};
    EXPECT_EQ(modhost::ParseChoice("LOW", twins), 1);
    EXPECT_THROW(modhost::ParseChoice("low", twins), PatchError);
}

TEST(PatchValues, TimesInSecondsMillisecondsOrSamples) {
    const struct { const char* text; int64_t samples; } cases[] = {
        {"1.5s", 72000}, {"200ms", 9600}, {"4800", 4800}, {"0", 0}, {"0s", 0}, {"0.00001s", 0}, {"0.00002s", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(modhost::ParseTime(c.text, 48000.0), c.samples) << c.text;
    for (const char* bad : {"", "s", "1.5", "-1", "-2ms", "soon", "1e300s", "2 s"})
        EXPECT_THROW(modhost::ParseTime(bad, 48000.0), PatchError) << bad;
}

}  // namespace
