// Check locale: the module gives the same samples and describes itself the same way when
// the host's thread runs under a locale with a decimal comma, as hosts whose users write
// 0,5 for a half do. A module that parses or prints numbers with the C library's locale
// functions (a default read back with strtod, a label printed with %f) turns "8.5" into 8
// there.
#include <locale.h>

#include "host/names.h"
#include "host/validate/checks.h"
#include "host/validate/comma_locale.h"

namespace modhost::validate {

namespace {

// The calling thread under another locale while the object lives, as a host that set its
// users' locale runs its audio and scan threads.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : m_previous(uselocale(locale)) {}
    ~ThreadLocale() { uselocale(m_previous); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t m_previous;
};

struct Texts {
    std::vector<std::string> properties;
    std::vector<PinDescription> pins;
};

Texts ReadTexts(const std::shared_ptr<ModuleLibrary>& library) {
    Texts texts;
    ModuleProperties record{};
    library->GetModuleProperties()(0, &record);
    for (const char* text : {record.name, record.unique_id, record.description})
        texts.properties.push_back(text == nullptr ? "(null)" : text);
    Instance instance(library);
    texts.pins = instance.Pins();
    return texts;
}

void RequireSameTexts(const Texts& plain, const Texts& comma, const std::string& locale) {
    static const char* const kProperties[] = {"name", "identifier", "description"};
    for (size_t k = 0; k < plain.properties.size(); ++k)
        if (plain.properties[k] != comma.properties[k])
            throw CheckFailure("under the locale " + locale + " the module's " + kProperties[k] + " is \"" +
                               comma.properties[k] + "\" instead of \"" + plain.properties[k] + "\"");
    if (plain.pins.size() != comma.pins.size())
        throw CheckFailure("under the locale " + locale + " the module describes " +
                           Counted(static_cast<int64_t>(comma.pins.size()), "pin") + " instead of " +
                           std::to_string(plain.pins.size()));
    for (size_t k = 0; k < plain.pins.size(); ++k) {
        const PinDescription& a = plain.pins[k];
        const PinDescription& b = comma.pins[k];
        auto text = [](const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "none"; };
        std::string field;
        if (a.name != b.name) field = "name \"" + b.name + "\" instead of \"" + a.name + "\"";
        else if (a.default_value != b.default_value)
            field = "default " + text(b.default_value) + " instead of " + text(a.default_value);
        else if (a.datatype_extra != b.datatype_extra)
            field = "choice list or range " + text(b.datatype_extra) + " instead of " + text(a.datatype_extra);
        if (!field.empty())
            throw CheckFailure("under the locale " + locale + " description " + std::to_string(k) + " has the " + field);
    }
}

}  // namespace

void CheckLocale(CheckContext& context) {
    const CommaLocale& comma = ProcessCommaLocale(context.reporter);
    if (comma.locale == nullptr) throw CheckSkipped(comma.missing);
    const std::string name = comma.name;
    context.reporter.Scenario("the module's properties and pin descriptions, in the C locale and under " + name);
    const Texts plain = ReadTexts(context.library);
    Texts under;
    {
        const ThreadLocale scope(comma.locale);
        under = ReadTexts(context.library);
    }
    RequireSameTexts(plain, under, name);

    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 1, kMinimumRuns / 2, context.random)) {
        Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 3, 1024, context.random);
        KeepInsideDeclaredRanges(pins, scenario, context.random);
        Driver in_c(context.library);
        context.Announce(in_c, scenario, "a fresh object in the C locale");
        const Run expected = in_c.Play(scenario);
        context.Announce(in_c, scenario, "a fresh object made, opened and run under " + name);
        Run got;
        {
            const ThreadLocale scope(comma.locale);
            Driver driver(context.library);
            got = driver.Play(scenario);
        }
        RequireSame(pins, expected, got, 0.0, "under the locale " + name + " (a decimal comma)");
    }
}

}  // namespace modhost::validate
