// Texts of patch files and command lines turned into samples, choice indexes, clock times
// and sample rates: one way of writing a quantity and its unit everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/names.h"

namespace modhost {

// A patch or a value in it that cannot be used; the text says what is wrong and where.
class PatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Volts as a sample (1.0 = 10 V): "5V", "5 V", "-250mV" and a bare "5" all give 0.5.
// Throws PatchError otherwise.
float ParseSampleValue(std::string_view text);
// A number of volts as a sample; none when it does not fit a float.
std::optional<float> SampleFromVolts(double volts);

// A choice by name ("Saw", also in other letter case when that is unambiguous) or by
// index ("7"). Throws PatchError listing the choices otherwise.
int16_t ParseChoice(std::string_view text, const std::vector<std::string>& choices);
int16_t ChoiceFromIndex(int64_t index, const std::vector<std::string>& choices);

// What a number without a unit means where a time is read.
enum class BareTime {
    kSamples,  // a whole number of samples ("4800"): patch times
    kSeconds,  // seconds ("60"): --seconds
};

// "1.5s", "1.5 s", "200ms", "60min", "2h", "1:00:00" (hours:minutes:seconds), "1:30"
// (minutes:seconds) or a bare number at the given rate, rounded to the nearest sample.
// Negative times are refused.
int64_t ParseTime(std::string_view text, double sample_rate, BareTime bare = BareTime::kSamples);

// A sample rate in Hz: "48000", "48000Hz", "48k", "48 kHz", "44.1kHz", "0.2MHz". Throws
// PatchError when it is not a finite number of one of those units.
double ParseRate(std::string_view text);

}  // namespace modhost
