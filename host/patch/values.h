// Texts of patch files and command lines turned into samples, choice indexes and clock times.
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

// Volts as a sample (1.0 = 10 V): "5V", "-250mV" and a bare "5" all give 0.5. Throws
// PatchError otherwise.
float ParseSampleValue(std::string_view text);
// A number of volts as a sample; none when it does not fit a float.
std::optional<float> SampleFromVolts(double volts);

// A choice by name ("Saw", also in other letter case when that is unambiguous) or by
// index ("7"). Throws PatchError listing the choices otherwise.
int16_t ParseChoice(std::string_view text, const std::vector<std::string>& choices);
int16_t ChoiceFromIndex(int64_t index, const std::vector<std::string>& choices);

// "1.5s", "200ms" or a sample index ("4800") at the given rate, rounded to the nearest
// sample. Negative times are refused.
int64_t ParseTime(std::string_view text, double sample_rate);

}  // namespace modhost
