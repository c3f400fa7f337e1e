// Option checks that say what was expected and quote what was given.
#include "tools/option_checks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "host/patch/values.h"

namespace modhost::tool {

namespace {

// Shared ending of the checks' messages, such as: expected a whole number of samples, not "12x".
std::string NotText(const std::string& expected, const std::string& text) {
    return "expected " + expected + ", not \"" + text + "\"";
}

}  // namespace

// A CLI11 validator accepts by returning an empty string; other text is the error message.
// `expected` is captured by value because the validator outlives this call.
CLI::Validator NumberCheck(const std::string& expected, NumberKind kind) {
    return CLI::Validator(
        [expected, kind](std::string& text) -> std::string {
            double number = 0.0;
            const char* end = text.data() + text.size();
            // from_chars ignores the locale and stops at the first character it cannot use, so
            // "12x" yields 12 with `stop` short of `end`.
            const auto [stop, error] = std::from_chars(text.data(), end, number);
            // A whole number must lie strictly within 2^31 on both sides: 2147483647 passes,
            // 2147483648 and -2147483648 do not.
            const bool fits =
                kind == NumberKind::kWhole ? std::floor(number) == number && std::fabs(number) < 2147483648.0
                : kind == NumberKind::kPositive ? number > 0.0
                                                : true;
            // isfinite is needed because from_chars also reads "inf" and "nan" as numbers.
            if (text.empty() || error != std::errc() || stop != end || !std::isfinite(number) || !fits)
                return NotText(expected, text);
            return "";
        },
        "");
}

CLI::Validator TimeCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                // The result is dropped: only whether ParseTime throws matters here, and the
                // option keeps its text as typed.
                ParseTime(text, 1.0, BareTime::kSeconds);
                return "";
            } catch (const PatchError& error) {
                return error.what();
            }
        },
        "");
}

CLI::Validator RateCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                std::ostringstream hz;
                // 17 significant digits bring a double back unchanged; the stream's default of 6
                // would lose the last digit of 44100.25.
                hz.precision(17);
                hz << ParseRate(text);
                // The new text reaches the option only if the validator is attached with
                // transform(); check() discards changes.
                text = hz.str();
                return "";
            } catch (const PatchError& error) {
                return error.what();
            }
        },
        "");
}

CLI::Validator LowerCase() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // tolower is undefined for negative values, which a plain char can hold, hence the
            // unsigned char parameter.
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return "";
        },
        "");
}

CLI::Validator OneOfCheck(const std::vector<std::string>& words) {
    // Built once, when the option is defined: three words give "a, b or c", two give "a or b", one
    // stands alone.
    std::string expected;
    for (size_t i = 0; i < words.size(); ++i)
        expected += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return CLI::Validator(
        [words, expected](std::string& text) -> std::string {
            // The comparison is exact, so "WAV" matches "wav" only if LowerCase has run first.
            return std::find(words.begin(), words.end(), text) != words.end() ? "" : NotText(expected, text);
        },
        "");
}

}  // namespace modhost::tool
