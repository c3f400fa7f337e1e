// Writing a bundle's manifest and plug-in description from the module's own facts.
#include "lv2/bundle_ttl.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "host/module_facts.h"
#include "lv2/plugin_meta.h"
#include "lv2/turtle.h"

namespace modhost::lv2 {

namespace {

// Builds the two Turtle texts of an LV2 bundle as strings, taking a module's description and its
// port layout as input. ManifestTtl gives the short entry that names the plug-in and points to its
// binary and its description file. PluginTtl gives that description: the volt unit, the port
// groups, the project, the plug-in, then its ports in list order, each passed to the writer for
// its kind. The writers append to one shared stream, and punctuation is split between them and
// PluginTtl, so a change to one line's ending has to fit what the next writer begins with.
constexpr const char* kPrefixes =
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The unit of every volt control; the LV2 units have none for volts.
constexpr const char* kVoltUnit = "urn:modsynth-modules:units:volt";
// The project every plug-in belongs to.
constexpr const char* kProjectUri = "urn:modsynth-modules:project";
// A control's range when its pin declares none: the signal range of a sample of +/-1.0.
constexpr double kControlLimitVolts = 10.0;

// Each line ends in a semicolon because the caller goes on with properties of its own and leaves
// the last one open; PluginTtl writes the brackets around the whole port.
void WritePortHead(std::ostream& out, const Port& port, const char* direction, const char* type) {
    out << "        a lv2:" << direction << " , lv2:" << type << " ;\n";
    out << "        lv2:index " << port.index << " ;\n";
    out << "        lv2:symbol " << TurtleString(port.symbol) << " ;\n";
    out << "        lv2:name " << TurtleString(port.name) << " ;\n";
}

// An empty `group` leaves the port ungrouped. `ports` is the full layout, looked up by port index,
// so a port's position in it must equal its index.
void WriteAudioPort(std::ostream& out, const Port& port, const std::string& group, const std::vector<Port>& ports) {
    const bool input = port.kind == PortKind::kAudioIn;
    WritePortHead(out, port, input ? "InputPort" : "OutputPort", "AudioPort");
    if (!group.empty()) out << "        pg:group <" << group << "> ;\n";
    std::string comment = "A sample of 1.0 is 10 V.";
    if (input)
        comment = "Added to the control " + ports[port.partner].symbol + " (volts); the module reads the sum. " + comment;
    out << "        rdfs:comment " << TurtleString(comment) << "\n";
}

// Writes the control in volts that the bridge adds to its partner signal port; a default of 5 V
// adds 0.5 to each sample.
void WriteValuePort(std::ostream& out, const Port& port, const std::vector<Port>& ports) {
    WritePortHead(out, port, "InputPort", "ControlPort");
    const PinFacts facts = FactsOf(port.pin);
    const double fallback = port.default_volts;
    double low = facts.range ? facts.range->low : -kControlLimitVolts;
    double high = facts.range ? facts.range->high : kControlLimitVolts;
    // The default must lie within the range a host is shown, so the range widens to hold it: with
    // no declared range, a default of 12 V gives -10 to 12.
    low = std::min(low, fallback);
    high = std::max(high, fallback);
    out << "        lv2:default " << TurtleNumber(fallback) << " ;\n";
    out << "        lv2:minimum " << TurtleNumber(low) << " ;\n";
    out << "        lv2:maximum " << TurtleNumber(high) << " ;\n";
    out << "        units:unit <" << kVoltUnit << "> ;\n";
    // The default is quoted as the pin's own text where it has one, while lv2:default above is the
    // number from the layout; an empty text reads as 0 V.
    const std::string comment = "Volts, added to the signal port " + ports[port.partner].symbol +
                                " (a sample of 1.0 is 10 V); the pin's default is " +
                                (facts.default_text.empty() ? VoltsText(0.0) : facts.default_text) + ".";
    out << "        rdfs:comment " << TurtleString(comment) << "\n";
}

// Hidden from generic controls and free to leave unconnected: it only pairs an input
// channel with an output channel in hosts that run the groups as one stream each.
void WriteSparePort(std::ostream& out, const Port& port, const std::string& group) {
    // In the channel-for-channel form a spare port is by itself enough for PluginTtl to declare
    // the output group, so the group is written without a test for an empty name.
    WritePortHead(out, port, "OutputPort", "ControlPort");
    out << "        pg:group <" << group << "> ;\n";
    out << "        lv2:portProperty lv2:connectionOptional , pprop:notOnGUI ;\n";
    out << "        rdfs:comment \"Never written. It gives the output group a port for each signal input, "
           "for hosts that run a plug-in channel for channel, where it is a silent channel.\"\n";
}

void WriteChoicePort(std::ostream& out, const Port& port, const PluginMeta& meta) {
    WritePortHead(out, port, "InputPort", "ControlPort");
    if (port.enables) out << "        lv2:designation lv2:enabled ;\n";
    out << "        lv2:default " << port.default_choice << " ;\n";
    out << "        lv2:minimum 0 ;\n";
    out << "        lv2:maximum " << port.last_choice << " ;\n";
    out << "        lv2:portProperty lv2:integer , " << (port.toggled ? "lv2:toggled" : "lv2:enumeration");
    // Looked up by the pin's name, so a renamed pin loses this mark unless its entry in
    // setup_choices is renamed too.
    if (meta.setup_choices.count(port.pin.name) != 0) out << " , pprop:notAutomatic";
    const std::vector<std::string>& choices = port.pin.choices;
    // Bounded by the names as well as by last_choice: with last_choice 2 and five names, only 0, 1
    // and 2 are written. The value is the index that the bridge hands to SetEnum.
    for (size_t choice = 0; choice < choices.size() && choice <= static_cast<size_t>(port.last_choice); ++choice) {
        // The first point ends the property line above and starts a new one; later points join it
        // with commas. Without any names, the newline after the loop ends the port property
        // instead.
        out << (choice == 0 ? " ;\n        lv2:scalePoint " : " , ");
        out << "[ rdfs:label " << TurtleString(choices[choice]) << " ; rdf:value " << choice << " ]";
    }
    out << "\n";
}

}  // namespace

// File names go between angle brackets as they are, unlike the strings that pass through
// TurtleString, so they must already be valid relative references.
std::string ManifestTtl(const std::string& uri, const ModuleDescription& module, const std::string& binary_file,
                        const std::string& plugin_file) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    out << "<" << uri << ">\n";
    // The class is written unquoted, so it must be a full reference or use a prefix declared in
    // both texts; the manifest declares only lv2 and rdfs.
    out << "    a lv2:Plugin , " << MetaFor(module).plugin_class << " ;\n";
    out << "    lv2:binary <" << binary_file << "> ;\n";
    out << "    rdfs:seeAlso <" << plugin_file << "> .\n";
    return out.str();
}

// Expects `ports` in index order from 0: the port list is opened at index 0 and partners are found
// by position.
std::string PluginTtl(const std::string& uri, const ModuleDescription& module, const std::vector<Port>& ports,
                      PluginVersion version, PluginForm form) {
    PluginMeta meta = MetaFor(module);
    if (form == PluginForm::kChannelForChannel) meta.name += ", channel for channel";
    // The audio inputs form one group, and so do the outputs where there are several or
    // spares beside them: hosts that give each group one multichannel connection then see
    // one input and one output.
    const std::string inputs = uri + "#signal_inputs", outputs = uri + "#signal_outputs";
    // A plain form whose module also has the channel-for-channel form gets no groups at all.
    // Otherwise one audio input is enough for an input group, while a single output needs a spare
    // beside it.
    const bool other_form_grouped = form == PluginForm::kPlain && HasChannelForChannelForm(ports);
    const bool group_inputs = CountOf(ports, PortKind::kAudioIn) > 0 && !other_form_grouped;
    const bool group_outputs =
        !other_form_grouped && (CountOf(ports, PortKind::kAudioOut) > 1 || CountOf(ports, PortKind::kSpareOut) > 0);

    std::ostringstream out;
    out << kPrefixes;
    out << "<" << kVoltUnit << ">\n";
    out << "    a units:Unit ;\n";
    out << "    rdfs:label \"volt\" ;\n";
    out << "    units:symbol \"V\" ;\n";
    // A printf-style format: 2.5 shows as 2.500000 V.
    out << "    units:render \"%f V\" .\n\n";
    if (group_inputs)
        out << "<" << inputs << ">\n    a pg:InputGroup , pg:Group ;\n    lv2:symbol \"signal_inputs\" ;\n"
            << "    rdfs:label \"Signal inputs\" .\n\n";
    if (group_outputs)
        out << "<" << outputs << ">\n    a pg:OutputGroup , pg:Group ;\n    lv2:symbol \"signal_outputs\" ;\n"
            << "    rdfs:label \"Signal outputs\" .\n\n";
    // The maintainer belongs to a project (doap:maintainer is a project's), which hosts
    // read through lv2:project.
    out << "<" << kProjectUri << ">\n";
    out << "    a doap:Project ;\n";
    out << "    doap:name \"modsynth-modules\" ;\n";
    out << "    doap:license <" << kLicenseUri << "> ;\n";
    out << "    doap:maintainer [ a foaf:Person ; foaf:name " << TurtleString(kMaintainer) << " ] .\n\n";
    out << "<" << uri << ">\n";
    out << "    a lv2:Plugin , " << meta.plugin_class << " ;\n";
    out << "    lv2:project <" << kProjectUri << "> ;\n";
    out << "    doap:name " << TurtleString(meta.name) << " ;\n";
    out << "    lv2:name " << TurtleString(meta.name) << " ;\n";
    out << "    rdfs:label " << TurtleString(module.name) << " ;\n";
    out << "    rdfs:comment " << TurtleString(meta.comment) << " ;\n";
    out << "    doap:license <" << kLicenseUri << "> ;\n";
    out << "    lv2:minorVersion " << version.minor << " ;\n";
    out << "    lv2:microVersion " << version.micro << " ;\n";
    out << "    lv2:optionalFeature lv2:hardRTCapable , opts:options , urid:map ;\n";
    // Left without an ending, since the first port adds the semicolon, or the final full stop
    // follows when there are no ports.
    out << "    opts:supportedOption bufsz:maxBlockLength";
    for (const Port& port : ports) {
        out << (port.index == 0 ? " ;\n    lv2:port [\n" : " , [\n");
        switch (port.kind) {
            case PortKind::kChoiceIn: WriteChoicePort(out, port, meta); break;
            case PortKind::kValueIn: WriteValuePort(out, port, ports); break;
            case PortKind::kAudioIn: WriteAudioPort(out, port, group_inputs ? inputs : "", ports); break;
            case PortKind::kAudioOut: WriteAudioPort(out, port, group_outputs ? outputs : "", ports); break;
            case PortKind::kSpareOut: WriteSparePort(out, port, outputs); break;
        }
        out << "    ]";
    }
    out << " .\n";
    return out.str();
}

}  // namespace modhost::lv2
