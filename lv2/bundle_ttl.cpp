// Writing a bundle's manifest and plug-in description from the module's own facts.
#include "lv2/bundle_ttl.h"

#include <sstream>

#include "host/module_facts.h"
#include "lv2/turtle.h"

namespace modhost::lv2 {

namespace {

constexpr const char* kPrefixes =
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

constexpr const char* kVoltNote = "a sample of 1.0 is 10 V.";

void WriteAudioPort(std::ostream& out, const Port& port) {
    const bool input = port.kind == PortKind::kAudioIn;
    out << "        a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n";
    out << "        lv2:index " << port.index << " ;\n";
    out << "        lv2:symbol " << TurtleString(port.symbol) << " ;\n";
    out << "        lv2:name " << TurtleString(port.pin.name) << " ;\n";
    // Without a default the host library holds the input at 0 V.
    const PinFacts facts = FactsOf(port.pin);
    std::string comment = "A sample of 1.0 is 10 V.";
    if (input) {
        comment = "Default " + (facts.default_text.empty() ? VoltsText(0.0) : facts.default_text);
        if (!facts.range_text.empty()) comment += ", range " + facts.range_text;
        comment += "; " + std::string(kVoltNote);
    }
    out << "        rdfs:comment " << TurtleString(comment) << "\n";
}

void WriteChoicePort(std::ostream& out, const Port& port) {
    out << "        a lv2:InputPort , lv2:ControlPort ;\n";
    out << "        lv2:index " << port.index << " ;\n";
    out << "        lv2:symbol " << TurtleString(port.symbol) << " ;\n";
    out << "        lv2:name " << TurtleString(port.pin.name) << " ;\n";
    out << "        lv2:default " << port.default_choice << " ;\n";
    out << "        lv2:minimum 0 ;\n";
    out << "        lv2:maximum " << port.last_choice << " ;\n";
    out << "        lv2:portProperty lv2:integer , lv2:enumeration";
    const std::vector<std::string>& choices = port.pin.choices;
    for (size_t choice = 0; choice < choices.size() && choice <= static_cast<size_t>(port.last_choice); ++choice) {
        out << (choice == 0 ? " ;\n        lv2:scalePoint " : " , ");
        out << "[ rdfs:label " << TurtleString(choices[choice]) << " ; rdf:value " << choice << " ]";
    }
    out << "\n";
}

}  // namespace

std::string ManifestTtl(const std::string& uri, const std::string& binary_file, const std::string& plugin_file) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    out << "<" << uri << ">\n";
    out << "    a lv2:Plugin ;\n";
    out << "    lv2:binary <" << binary_file << "> ;\n";
    out << "    rdfs:seeAlso <" << plugin_file << "> .\n";
    return out.str();
}

std::string PluginTtl(const std::string& uri, const ModuleDescription& module, const std::vector<Port>& ports) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << uri << ">\n";
    out << "    a lv2:Plugin ;\n";
    out << "    doap:name " << TurtleString(module.name) << " ;\n";
    out << "    lv2:name " << TurtleString(module.name) << " ;\n";
    out << "    rdfs:comment " << TurtleString(module.description) << " ;\n";
    out << "    lv2:optionalFeature lv2:hardRTCapable , opts:options , urid:map ;\n";
    out << "    opts:supportedOption bufsz:maxBlockLength";
    for (const Port& port : ports) {
        out << (port.index == 0 ? " ;\n    lv2:port [\n" : " , [\n");
        if (port.kind == PortKind::kChoiceIn)
            WriteChoicePort(out, port);
        else
            WriteAudioPort(out, port);
        out << "    ]";
    }
    out << " .\n";
    return out.str();
}

}  // namespace modhost::lv2
