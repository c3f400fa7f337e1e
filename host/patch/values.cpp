// Parsing of values, choices and times as patch files and the command line write them.
#include "host/patch/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace modhost {

namespace {

// The whole text as a finite number, or false.
bool ParseNumber(std::string_view text, double& number) {
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && std::isfinite(number);
}

bool ParseInteger(std::string_view text, int64_t& number) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::optional<float> SampleFromVolts(double volts) {
    const double sample = volts / 10.0;
    if (!(std::fabs(sample) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(sample);
}

float ParseSampleValue(std::string_view text) {
    const std::string original(text);
    double volts_per_unit = 1.0;
    if (EndsWith(text, "mV") || EndsWith(text, "mv")) {
        volts_per_unit = 0.001;
        text.remove_suffix(2);
    } else if (EndsWith(text, "V") || EndsWith(text, "v")) {
        text.remove_suffix(1);
    }
    double number = 0.0;
    if (!ParseNumber(text, number))
        throw PatchError("expected volts (\"5V\", \"-250mV\" or 5), not " + Quoted(original));
    const std::optional<float> sample = SampleFromVolts(number * volts_per_unit);
    if (!sample) throw PatchError("value " + Quoted(original) + " does not fit a sample");
    return *sample;
}

int16_t ChoiceFromIndex(int64_t index, const std::vector<std::string>& choices) {
    if (index < 0 || index >= static_cast<int64_t>(choices.size()))
        throw PatchError("choice index " + std::to_string(index) + " is outside 0.." +
                         std::to_string(static_cast<int64_t>(choices.size()) - 1) +
                         "; choices: " + JoinNames(choices));
    return static_cast<int16_t>(index);
}

int16_t ParseChoice(std::string_view text, const std::vector<std::string>& choices) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == text) return static_cast<int16_t>(i);
    int found = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (!SameIgnoringCase(choices[i], text)) continue;
        if (found >= 0) {
            found = -2;
            break;
        }
        found = static_cast<int>(i);
    }
    if (found >= 0) return static_cast<int16_t>(found);
    int64_t index = 0;
    if (ParseInteger(text, index)) return ChoiceFromIndex(index, choices);
    throw PatchError("unknown choice " + Quoted(text) + "; choices: " + JoinNames(choices));
}

int64_t ParseTime(std::string_view text, double sample_rate) {
    const std::string original(text);
    double seconds_per_unit = 0.0;  // 0: a sample index
    if (EndsWith(text, "ms")) {
        seconds_per_unit = 0.001;
        text.remove_suffix(2);
    } else if (EndsWith(text, "s")) {
        seconds_per_unit = 1.0;
        text.remove_suffix(1);
    }
    double number = 0.0;
    int64_t samples = 0;
    if (seconds_per_unit == 0.0) {
        if (!ParseInteger(text, samples))
            throw PatchError("expected a time (\"1.5s\", \"200ms\") or a sample index (4800), not " +
                             Quoted(original));
    } else {
        if (!ParseNumber(text, number))
            throw PatchError("expected a time (\"1.5s\", \"200ms\") or a sample index (4800), not " +
                             Quoted(original));
        const double exact = number * seconds_per_unit * sample_rate;
        if (std::fabs(exact) > 9.0e15) throw PatchError("time " + Quoted(original) + " is too far away");
        samples = std::llround(exact);
    }
    if (samples < 0) throw PatchError("time " + Quoted(original) + " lies before the start");
    return samples;
}

}  // namespace modhost
