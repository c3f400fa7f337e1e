// `modhost info --json`: the module and its pins as a JSON object, for programs that build
// on the modules (docs/modhost.md describes the shape).
#include "tools/info_json.h"

#include <iostream>

#include <nlohmann/json.hpp>

namespace modhost::tool {

namespace {

using Json = nlohmann::ordered_json;

// Volts for a float pin, the choice index for an enum pin.
Json DefaultValue(const PinFacts& pin) {
    if (!pin.default_value) return Json();
    if (pin.datatype == DataTypeName(DT_ENUM)) return Json(static_cast<int>(*pin.default_value));
    return Json(*pin.default_value);
}

Json PinJson(const PinFacts& pin) {
    Json json = {
        {"number", pin.number >= 0 ? Json(pin.number) : Json()},
        {"name", pin.name},
        {"symbol", pin.symbol.empty() ? Json() : Json(pin.symbol)},
        {"direction", pin.direction},
        {"datatype", pin.datatype},
        {"default", pin.default_text.empty() ? Json() : Json(pin.default_text)},
        {"default_value", DefaultValue(pin)},
    };
    if (!pin.choices.empty()) json["choices"] = pin.choices;
    if (pin.range) json["range"] = {{"low", pin.range->low}, {"high", pin.range->high}, {"text", pin.range_text}};
    else if (!pin.range_text.empty()) json["range"] = {{"text", pin.range_text}};
    json["flags"] = pin.flags;
    return json;
}

}  // namespace

void PrintJson(const ModuleFacts& facts) {
    Json pins = Json::array();
    for (const PinFacts& pin : facts.pins) pins.push_back(PinJson(pin));
    const Json json = {
        {"name", facts.module.name},
        {"id", facts.module.unique_id},
        {"library", facts.file},
        {"description", facts.module.description},
        {"flags", {{"value", facts.module.flags}, {"bits", FlagBits(facts.module.flags)}}},
        {"pins", pins},
    };
    std::cout << json.dump(2) << "\n";
}

}  // namespace modhost::tool
