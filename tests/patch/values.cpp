// Values, choices and times as patch files and the command line write them.
#include <gtest/gtest.h>

#include "host/patch/values.h"

namespace {

using modhost::PatchError;

// A bare number is volts too, as the host shows values: 5 and "5V" are the same 0.5.
TEST(PatchValues, SampleValuesInVolts) {
    // A sample is volts divided by ten, so 10 V is 1.0, and "-250mV" is first -0.25 V and then
    // -0.025. The cases also fix that a plus sign, an exponent, a lower-case unit and one space
    // before the unit are accepted.
    const struct { const char* text; float sample; } cases[] = {
        {"5V", 0.5f}, {"5", 0.5f}, {"-2.5V", -0.25f}, {"+10v", 1.0f}, {"-250mV", -0.025f}, {"0.5", 0.05f},
        {"-1e-3", -0.0001f}, {"5 V", 0.5f}, {"-250 mV", -0.025f}, {"0 V", 0.0f},
    };
    // Tenths such as 0.05 have no exact binary form, so a few units in the last place are allowed.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(modhost::ParseSampleValue(c.text), c.sample) << c.text;
    // A space may stand only between number and unit: "5 V" passes above, while " 5" and "5 "
    // fail. "1e40" is a sound double but lies beyond float, even after the division by ten.
    for (const char* bad : {"", "V", " V", "5 ", " 5", "five", "nan", "infV", "1e40", "5VV", "0x10", "5 s", "5kV"})
        EXPECT_THROW(modhost::ParseSampleValue(bad), PatchError) << bad;
}

TEST(PatchValues, ChoicesByNameCaseOrIndex) {
    // Indices count from 0, so "3" is the last valid one here and "4" is one past the end.
    const std::vector<std::string> choices{"OFF", "ON", "Saw", "saw2"};
    EXPECT_EQ(modhost::ParseChoice("ON", choices), 1);
    EXPECT_EQ(modhost::ParseChoice("on", choices), 1);
    // The whole name must match: "SAW" finds "Saw" at 2 and is not confused by "saw2".
    EXPECT_EQ(modhost::ParseChoice("SAW", choices), 2);
    EXPECT_EQ(modhost::ParseChoice("3", choices), 3);
    EXPECT_THROW(modhost::ParseChoice("4", choices), PatchError);
    EXPECT_THROW(modhost::ParseChoice("-1", choices), PatchError);
    EXPECT_THROW(modhost::ParseChoice("Sawx", choices), PatchError);
    // Two choices that differ only in letter case need the exact spelling.
    const std::vector<std::string> twins{"Low", "LOW"};
    // An exact match wins before case is ignored; otherwise "LOW" would fit both entries.
    EXPECT_EQ(modhost::ParseChoice("LOW", twins), 1);
    EXPECT_THROW(modhost::ParseChoice("low", twins), PatchError);
}

TEST(PatchValues, TimesInSecondsMillisecondsOrSamples) {
    const struct { const char* text; int64_t samples; } cases[] = {
        {"1.5s", 72000}, {"200ms", 9600}, {"4800", 4800}, {"0", 0}, {"0s", 0}, {"0.00001s", 0}, {"0.00002s", 1},
        {"60 s", 2880000}, {"250 ms", 12000}, {"2min", 5760000}, {"1h", 172800000}, {"1:00:00", 172800000},
        {"1:30", 4320000}, {"0:00:01.5", 72000}, {"10:00", 28800000}, {"0:59:59", 172752000},
        {"75:00", 216000000},  // minutes lead: any count of them
    };
    for (const auto& c : cases) EXPECT_EQ(modhost::ParseTime(c.text, 48000.0), c.samples) << c.text;
    // Minutes and seconds after another field stay below 60.
    for (const char* bad : {"", "s", "1.5", "-1", "-2ms", "soon", "1e300s", "2 ss", "1:60", "1:00:60", "0:75:00",
                            "1:60:00", "0:00:60.5", "0:59:99", "1:2:3:4",
                            ":30", "1:", "-1:00", "1:-5", "2 min 3 s", "5V"})
        EXPECT_THROW(modhost::ParseTime(bad, 48000.0), PatchError) << bad;
}

// Where a time stands alone on the command line (--seconds), a bare number is seconds.
TEST(PatchValues, BareSecondsWhereTheOptionSaysSo) {
    // At 8000 Hz "1.5" now means 1.5 s, or 12000 samples, while texts with a unit or colons keep
    // their meaning.
    const struct { const char* text; int64_t samples; } cases[] = {
        {"60", 480000}, {"1.5", 12000}, {"60s", 480000}, {"1:00:00", 28800000}, {"90 min", 43200000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modhost::ParseTime(c.text, 8000.0, modhost::BareTime::kSeconds), c.samples) << c.text;
    EXPECT_THROW(modhost::ParseTime("-1", 8000.0, modhost::BareTime::kSeconds), PatchError);
}

TEST(PatchValues, RatesInHertzOrKilohertz) {
    // The unit may stop at the bare prefix: "48k" equals "48 kHz".
    const struct { const char* text; double hz; } cases[] = {
        {"48000", 48000.0}, {"48k", 48000.0}, {"48 kHz", 48000.0}, {"44.1kHz", 44100.0}, {"96000 Hz", 96000.0},
        {"0.2MHz", 200000.0}, {"22.05 khz", 22050.0},
    };
    // Compared exactly, so scaling "44.1kHz" must not leave even a rounding error in the last bit.
    for (const auto& c : cases) EXPECT_EQ(modhost::ParseRate(c.text), c.hz) << c.text;
    for (const char* bad : {"", "k", "fast", "48 kbps", "48kk", "nan", "48 k Hz"})
        EXPECT_THROW(modhost::ParseRate(bad), PatchError) << bad;
}

}  // namespace
