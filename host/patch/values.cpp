// Parsing of values, choices and times as patch files and the command line write them.
#include "host/patch/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>

namespace modhost {

namespace {

// The whole text as a finite number, or false.
bool ParseNumber(std::string_view text, double& number) {
    // The empty check comes first because front() needs a character to look at.
    if (text.empty()) return false;
    // from_chars takes a leading minus but no plus, so the plus comes off here.
    if (text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // from_chars also reads "inf" and "nan" and stops at the first character it cannot use; the
    // finite test and the comparison with the end turn "nan" and "5x" into failures.
    return error == std::errc() && stop == end && std::isfinite(number);
}

// Unlike ParseNumber this strips no plus, so "+5" fails, as does a value beyond 64 bits.
bool ParseInteger(std::string_view text, int64_t& number) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end;
}

// A quantity as written: the number, then its unit, with spaces or none between them. The
// unit is the trailing run of letters, so "1e-3" has none and "5 V" has "V".
struct Quantity {
    std::string_view number;
    std::string_view unit;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Walks back from the end, over letters and then over blanks: "44.1 kHz" gives "44.1" and "kHz".
// "5 " and " V" come back whole with an empty unit, so the number parser then refuses them.
Quantity SplitUnit(std::string_view text) {
    size_t unit = text.size();
    while (unit > 0 && IsLetter(text[unit - 1])) --unit;
    size_t number = unit;
    while (number > 0 && (text[number - 1] == ' ' || text[number - 1] == '\t')) --number;
    // "5 V" but not " V" or "5 ": a space only between a number and its unit.
    if (number != unit && (number == 0 || unit == text.size())) return {text, {}};
    return {text.substr(0, number), text.substr(unit)};
}

// The factor a unit stands for, from a table of spellings; 0 for an unknown one.
struct UnitFactor {
    std::string_view unit;
    double factor;
};

double FactorOf(std::string_view unit, std::span<const UnitFactor> units) {
    for (const UnitFactor& known : units)
        if (known.unit == unit) return known.factor;
    // Zero can mean "unknown" because no table holds a zero factor.
    return 0.0;
}

constexpr UnitFactor kVoltUnits[] = {{"", 1.0}, {"V", 1.0}, {"v", 1.0}, {"mV", 0.001}, {"mv", 0.001}};
// There is no empty unit here, so this table refuses a bare number; ParseTime passes kBareSeconds
// for that case.
constexpr UnitFactor kTimeUnits[] = {{"s", 1.0}, {"ms", 0.001}, {"min", 60.0}, {"h", 3600.0}};
constexpr UnitFactor kBareSeconds[] = {{"", 1.0}};
constexpr UnitFactor kRateUnits[] = {{"", 1.0},       {"Hz", 1.0},     {"hz", 1.0},   {"k", 1000.0},
                                     {"kHz", 1000.0}, {"khz", 1000.0}, {"M", 1.0e6}, {"MHz", 1.0e6}};

// The number times its unit's factor; PatchError(`expected`) for a unit not in the table or
// a text that is no number.
double ParseQuantity(std::string_view text, std::span<const UnitFactor> units, const std::string& expected) {
    const Quantity quantity = SplitUnit(text);
    const double factor = FactorOf(quantity.unit, units);
    double number = 0.0;
    if (factor == 0.0 || !ParseNumber(quantity.number, number)) throw PatchError(expected);
    return number * factor;
}

// "H:MM:SS.s" or "M:SS.s" as seconds; false when the text is not of that form.
bool ParseClock(std::string_view text, double& seconds) {
    // "1:02:03.5" splits into 1, 02 and 03.5; the loop below takes the total from 1 to 62 minutes,
    // and the last step gives 62 * 60 + 3.5 = 3723.5 seconds.
    std::vector<std::string_view> fields;
    for (size_t at = 0;;) {
        const size_t colon = text.find(':', at);
        fields.push_back(text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    if (fields.size() < 2 || fields.size() > 3) return false;
    double total = 0.0;
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        int64_t whole = 0;
        // The test for a minus also refuses "-0", which would otherwise parse as a plain zero.
        if (fields[i].empty() || fields[i].front() == '-' || !ParseInteger(fields[i], whole)) return false;
        // Only the leading field may reach 60 or more: "90:00" is 5400 seconds, but "1:75:00" is
        // refused.
        if (i > 0 && whole >= 60) return false;
        total = total * 60.0 + static_cast<double>(whole);
    }
    double last = 0.0;
    const std::string_view tail = fields.back();
    // The seconds must start with a digit, which rules out a sign that ParseNumber would accept.
    if (tail.empty() || !(tail.front() >= '0' && tail.front() <= '9') || !ParseNumber(tail, last) || last >= 60.0)
        return false;
    seconds = total * 60.0 + last;
    return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, hence the casts from
               // char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Built piece by piece: GCC 12 warns falsely on "literal" + std::string&&.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

}  // namespace

std::optional<float> SampleFromVolts(double volts) {
    const double sample = volts / 10.0;
    // Written as a negated comparison so that NaN fails too. The range is checked before the cast,
    // since converting a double too large for a float is undefined.
    if (!(std::fabs(sample) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(sample);
}

float ParseSampleValue(std::string_view text) {
    // "-250mV" becomes -250 * 0.001 = -0.25 volts, and then the sample -0.025.
    const double volts = ParseQuantity(text, kVoltUnits, "expected volts (\"5V\", \"-250mV\" or 5), not " + Quoted(text));
    const std::optional<float> sample = SampleFromVolts(volts);
    if (!sample) throw PatchError("value " + Quoted(text) + " does not fit a sample");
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
    // An exact match wins first, so choices that differ only in letter case can each still be
    // named, and a choice whose name is a number wins over that index.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == text) return static_cast<int16_t>(i);
    // -1 means no match so far and -2 several; both fall through to reading the text as an index.
    // With "Saw" and "SAW", the text "saw" ends as an unknown choice.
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

int64_t ParseTime(std::string_view text, double sample_rate, BareTime bare) {
    const std::string expected =
        bare == BareTime::kSeconds
            ? "expected a time in seconds (60, \"90s\", \"250ms\", \"2min\", \"1:00:00\"), not " + Quoted(text)
            : "expected a time (\"1.5s\", \"200ms\", \"2min\", \"1:00:00\") or a sample index (4800), not " +
                  Quoted(text);
    double seconds = 0.0;
    int64_t samples = 0;
    const bool unitless = SplitUnit(text).unit.empty();
    // Clock forms are tested first because "1:30" has no unit either.
    if (text.find(':') != std::string_view::npos) {
        if (!ParseClock(text, seconds)) throw PatchError(expected);
    } else if (unitless && bare == BareTime::kSamples) {
        // A bare sample index must be whole: "1.5" is refused here, while "1.5s" takes the branch
        // below.
        if (!ParseInteger(text, samples)) throw PatchError(expected);
        if (samples < 0) throw PatchError("time " + Quoted(text) + " lies before the start");
        return samples;
    } else {
        seconds = ParseQuantity(text, unitless ? std::span<const UnitFactor>(kBareSeconds) : kTimeUnits, expected);
    }
    const double exact = seconds * sample_rate;
    // The limit keeps llround within 64 bits and lies just below 2^53, up to which a double holds
    // every whole number.
    if (std::fabs(exact) > 9.0e15) throw PatchError("time " + Quoted(text) + " is too far away");
    samples = std::llround(exact);
    // Checked after rounding, so a negative time less than half a sample before the start counts
    // as 0.
    if (samples < 0) throw PatchError("time " + Quoted(text) + " lies before the start");
    return samples;
}

double ParseRate(std::string_view text) {
    return ParseQuantity(text, kRateUnits, "expected a sample rate (48000, \"48k\", \"44.1 kHz\"), not " + Quoted(text));
}

}  // namespace modhost
