// A patch file lowered to the plan the C host reads, with the host library's own readings
// of values, choices and times, so that both hosts render the same numbers.
#include "tests/targets/plan_lowering.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "host/instance.h"
#include "host/library.h"
#include "host/patch/values.h"

namespace plan_test {

namespace {

using Json = nlohmann::json;

// Turns a patch's JSON into a line-based text plan: rate, block and length first, then modules,
// initial pin values, connections, automation and recorded pins. LowerPatch parses the file and
// hands the root to one Lowering, whose Plan writes everything to a shared stream. Modules have to
// be loaded before the rest, because labels are resolved to numbers through the loaded instances.
// Floats are written as eight hex digits of their bits, so 1.0f becomes 3f800000 and no decimal
// rounding comes between the two hosts.
std::string Bits(float value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(value));
    return text;
}

class Lowering {
public:
    // Keeps a reference to `root`, so the caller's Json must outlive this object. The rate is
    // settled here because Time needs it for each text time.
    Lowering(const Json& root, const std::string& module_dir) : m_root(root), m_module_dir(module_dir) {
        m_rate = root.value("sample_rate", 44100.0);
    }

    std::string Plan() {
        m_out << "rate " << Bits(static_cast<float>(m_rate)) << "\n";
        m_out << "block " << m_root.value("block_size", 1024) << "\n";
        m_out << "length " << Time(m_root.at("duration")) << "\n";
        const Json& modules = m_root.at("modules");
        // A module's node number is its index in the patch array. The whole array is added before
        // any label is resolved, so a connection may name a module listed later.
        for (size_t n = 0; n < modules.size(); ++n) AddModule(modules[n], static_cast<int>(n));
        for (size_t n = 0; n < modules.size(); ++n) {
            // Held in a local because value() returns a copy, and items() below only refers to it.
            const Json values = modules[n].value("values", Json::object());
            for (const auto& [pin, value] : values.items()) Initial(static_cast<int>(n), pin, value);
        }
        for (const Json& connection : m_root.value("connections", Json::array())) {
            const std::string from = Pin(connection.at("from").get<std::string>());
            const Json& to = connection.at("to");
            // A single target is wrapped in a one-element array, so one label and a list of labels
            // take the same path, with one line per target.
            for (const Json& target : to.is_array() ? to : Json::array({to}))
                m_out << "connect " << from << " " << Pin(target.get<std::string>()) << "\n";
        }
        for (const Json& change : m_root.value("automation", Json::array())) Automation(change);
        for (const Json& pin : m_root.at("record")) m_out << "record " << Pin(pin.get<std::string>()) << "\n";
        return m_out.str();
    }

private:
    // Members are destroyed in reverse order, so the instance goes before this reference to its
    // library.
    struct Module {
        std::shared_ptr<modhost::ModuleLibrary> library;
        std::unique_ptr<modhost::Instance> instance;
        int node;
    };

    void AddModule(const Json& entry, int node) {
        const std::string library = entry.at("module").get<std::string>();
        // Without a "name" the library's own name is the key that labels use before the dot.
        Module& module = m_modules[entry.value("name", library)];
        module.library = modhost::ModuleLibrary::Load(m_module_dir + "/" + library + ".so");
        module.instance = std::make_unique<modhost::Instance>(module.library);
        module.node = node;
        m_out << "module " << library << "\n";
    }

    // An integer is already a count of samples, so 480 stays 480; text is converted at the patch's
    // rate.
    int64_t Time(const Json& value) const {
        return value.is_number_integer() ? value.get<int64_t>() : modhost::ParseTime(value.get<std::string>(), m_rate);
    }

    // "module.pin" as "node pin-number", with the description of the pin.
    std::string Pin(const std::string& label, const modhost::PinDescription** description = nullptr) {
        // The first dot splits the label: "osc.Pitch" gives module "osc" and pin "Pitch". A pin
        // name may therefore contain dots, but a module name may not. An unknown module makes at()
        // throw.
        const size_t dot = label.find('.');
        Module& module = m_modules.at(label.substr(0, dot));
        for (const modhost::PinDescription* pin : module.instance->AudioPins()) {
            if (pin->name != label.substr(dot + 1)) continue;
            if (description != nullptr) *description = pin;
            return std::to_string(module.node) + " " + std::to_string(pin->pin_number);
        }
        throw modhost::PatchError("no pin " + label);
    }

    // A number is in volts and is refused if it has no sample form; text has its own parser.
    static float Sample(const Json& value) {
        if (!value.is_number()) return modhost::ParseSampleValue(value.get<std::string>());
        const std::optional<float> sample = modhost::SampleFromVolts(value.get<double>());
        if (!sample) throw modhost::PatchError(value.dump() + " V does not fit a sample");
        return *sample;
    }

    static int16_t Choice(const Json& value, const modhost::PinDescription& pin) {
        return value.is_number_integer() ? modhost::ChoiceFromIndex(value.get<int64_t>(), pin.choices)
                                         : modhost::ParseChoice(value.get<std::string>(), pin.choices);
    }

    void Initial(int node, const std::string& pin_name, const Json& value) {
        const modhost::PinDescription* pin = nullptr;
        const Json& module = m_root.at("modules")[static_cast<size_t>(node)];
        // The label is rebuilt with the same name fallback as in AddModule, or the lookup would
        // miss unnamed modules.
        const std::string pin_text =
            Pin(module.value("name", module.at("module").get<std::string>()) + "." + pin_name, &pin);
        if (pin->datatype == DT_ENUM)
            m_out << "choice " << pin_text << " " << Choice(value, *pin) << "\n";
        else
            m_out << "value " << pin_text << " " << Bits(Sample(value)) << "\n";
    }

    void Automation(const Json& change) {
        const modhost::PinDescription* pin = nullptr;
        const std::string pin_text = Pin(change.at("pin").get<std::string>(), &pin);
        // `change` is const, and operator[] on a const Json needs the key to exist, hence the
        // contains() checks. A ramp without "from" gets the word "held" in place of a start value.
        if (change.contains("ramp")) {
            const std::string from = change.contains("from") ? Bits(Sample(change["from"])) : "held";
            m_out << "ramp " << pin_text << " " << Time(change["ramp"][0]) << " " << Time(change["ramp"][1]) << " "
                  << from << " " << Bits(Sample(change.at("to"))) << "\n";
        } else if (pin->datatype == DT_ENUM) {
            m_out << "pick " << pin_text << " " << Time(change.at("at")) << " " << Choice(change.at("value"), *pin)
                  << "\n";
        } else {
            m_out << "set " << pin_text << " " << Time(change.at("at")) << " " << Bits(Sample(change.at("value")))
                  << "\n";
        }
    }

    const Json& m_root;
    std::string m_module_dir;
    double m_rate;
    std::map<std::string, Module> m_modules;
    std::ostringstream m_out;
};

}  // namespace

std::string LowerPatch(const std::filesystem::path& patch, const std::string& module_dir) {
    // A file that can't be opened reads as empty input, which makes the parse throw.
    std::ifstream file(patch);
    const Json root = Json::parse(file);
    return Lowering(root, module_dir).Plan();
}

}  // namespace plan_test
