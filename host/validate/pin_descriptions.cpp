// Check pin-descriptions: every description the module gives is one a host can use: a known
// direction and data type, a name, a choice list that parses with its default inside it, a
// float default that is a number, flags the interface allows, its own variable, and the
// same answer when asked again.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

// Ends the enumeration for a module that never answers 0, so the check fails instead of looping
// on.
constexpr int32_t kMaxDescriptions = 4096;
constexpr int32_t kLargestDataType = 8;

// strtol skips leading blanks and takes a sign, but the number must reach the end of the text: "3"
// gives 3, while "3x", "1.5" and "abc" are refused because the parse stops short of the
// terminator.
bool WholeNumber(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

// Trailing spaces are tolerated here, so "5.0 " passes. "inf", "nan" and an overflowing "1e999"
// all parse, and it is the isfinite test that turns them down.
bool Number(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    while (*end == ' ') ++end;
    return *end == '\0' && std::isfinite(value);
}

// A null pointer equals only another null pointer, so a text that is missing in one answer and
// empty in the other counts as a difference.
bool SameText(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

// Texts are compared by content, because the module may answer from a different buffer each time;
// the variable must be the very same address.
bool SameDescription(const SEPinProperties& a, const SEPinProperties& b) {
    return a.variable_address == b.variable_address && a.direction == b.direction && a.datatype == b.datatype &&
           a.flags == b.flags && SameText(a.name, b.name) && SameText(a.default_value, b.default_value) &&
           SameText(a.datatype_extra, b.datatype_extra);
}

// The name may still be null here, since CheckOne reports a bad direction or data type before it
// has looked at the name.
std::string Where(int32_t index, const SEPinProperties& p) {
    return "description " + std::to_string(index) + (p.name != nullptr ? " (\"" + std::string(p.name) + "\")" : "");
}

// Splits the list at its commas and counts the parts: "a,b,c" gives 3, so the defaults 0 to 2 are
// valid. "a,,b" and "a," both fail at choice 1, and an empty list fails at choice 0.
void CheckChoices(int32_t index, const SEPinProperties& p) {
    if (p.datatype_extra == nullptr) throw CheckFailure(Where(index, p) + ": an enum pin without a choice list");
    const std::string list = p.datatype_extra;
    size_t count = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string choice = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (choice.empty())
            throw CheckFailure(Where(index, p) + ": choice " + std::to_string(count) + " of \"" + list + "\" is empty");
        ++count;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A missing default is accepted; only one that is given has to be an index into the list.
    if (p.default_value == nullptr) return;
    long choice = 0;
    if (!WholeNumber(p.default_value, choice) || choice < 0 || choice >= static_cast<long>(count))
        throw CheckFailure(Where(index, p) + ": default \"" + p.default_value + "\" is not a choice of \"" + list + "\"");
}

void CheckOne(int32_t index, const SEPinProperties& p) {
    if (p.direction != DR_IN && p.direction != DR_OUT)
        throw CheckFailure(Where(index, p) + ": direction " + std::to_string(p.direction) + " does not exist");
    if (p.datatype < 0 || p.datatype > kLargestDataType)
        throw CheckFailure(Where(index, p) + ": data type " + std::to_string(p.datatype) + " does not exist");
    if (p.name == nullptr || p.name[0] == '\0') throw CheckFailure(Where(index, p) + ": the pin has no name");
    if (p.datatype == DT_ENUM) CheckChoices(index, p);
    if (p.datatype == DT_FSAMPLE && p.default_value != nullptr && !Number(p.default_value))
        throw CheckFailure(Where(index, p) + ": default \"" + p.default_value + "\" is not a finite number");
    const bool patch_store_allowed = (p.flags & IO_PRIVATE) != 0 || p.direction == DR_OUT ||
                                     (p.flags & IO_UI_COMMUNICATION) != 0;
    if ((p.flags & IO_PATCH_STORE) != 0 && !patch_store_allowed)
        throw CheckFailure(Where(index, p) + ": IO_PATCH_STORE on an input that is neither private nor for the GUI");
}

}  // namespace

void CheckPinDescriptions(CheckContext& context) {
    context.reporter.Scenario("reading every pin description twice");
    Instance instance(context.library);
    ModuleHostRecord* record = instance.Record();
    std::set<void*> variables;
    int32_t index = 0;
    for (; index < kMaxDescriptions; ++index) {
        // Zeroed before each question, so a field the module leaves alone reads as null or 0 and
        // compares equal in both answers.
        SEPinProperties first{};
        if (record->dispatcher(record, MD_GET_PIN_PROPERTIES, index, 0, &first, 0.0f) == 0) break;
        CheckOne(index, first);
        SEPinProperties again{};
        if (record->dispatcher(record, MD_GET_PIN_PROPERTIES, index, 0, &again, 0.0f) == 0 ||
            !SameDescription(first, again))
            throw CheckFailure(Where(index, first) + ": asked again, the module describes the pin otherwise");
        // insert reports false when the address is already in the set. Pins without a variable are
        // left out, so several of them may have a null address.
        if (first.variable_address != nullptr && !variables.insert(first.variable_address).second)
            throw CheckFailure(Where(index, first) + ": its variable is another pin's too");
    }
    if (index == kMaxDescriptions)
        throw CheckFailure("the module describes more than " + std::to_string(kMaxDescriptions) + " pins");
}

}  // namespace modhost::validate
