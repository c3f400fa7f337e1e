// Writing a bundle's presets as LV2 presets (pset:Preset) that set every control.
#include "lv2/presets_ttl.h"

#include <sstream>

#include "lv2/turtle.h"

namespace modhost::lv2 {

namespace {

// Composes the Turtle of the presets as strings and leaves the writing to the caller: short
// entries to append to the manifest, and a separate text with the values. Both take their subject
// from PresetUri, so a manifest entry and its description meet on the same URI. The values come
// from PresetPortValues and are keyed by port symbol.
constexpr const char* kPresetClass = "<http://lv2plug.in/ns/ext/presets#Preset>";

}  // namespace

std::string PresetManifestEntries(const std::string& plugin_uri, const std::vector<FactoryPreset>& presets,
                                  const std::string& presets_file) {
    std::ostringstream out;
    for (const FactoryPreset& preset : presets) {
        // IRIs are written in full here, so the entries need no @prefix lines from the text they
        // are appended to.
        out << "\n<" << PresetUri(plugin_uri, preset) << ">\n";
        out << "    a " << kPresetClass << " ;\n";
        out << "    <http://lv2plug.in/ns/lv2core#appliesTo> <" << plugin_uri << "> ;\n";
        out << "    <http://www.w3.org/2000/01/rdf-schema#seeAlso> <" << presets_file << "> .\n";
    }
    return out.str();
}

std::string PresetsTtl(const std::string& plugin_uri, const std::vector<Port>& ports, const std::vector<FactoryPreset>& presets) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    for (const FactoryPreset& preset : presets) {
        out << "\n<" << PresetUri(plugin_uri, preset) << ">\n";
        out << "    a pset:Preset ;\n";
        out << "    lv2:appliesTo <" << plugin_uri << "> ;\n";
        out << "    rdfs:label " << TurtleString(preset.label) << " ;\n";
        out << "    lv2:port";
        const auto values = PresetPortValues(ports, preset);
        for (size_t i = 0; i < values.size(); ++i) {
            // The ports form one object list of blank nodes: the comma goes before each node but
            // the first, and the full stop after the loop ends the statement.
            out << (i == 0 ? " [\n" : " , [\n");
            out << "        lv2:symbol " << TurtleString(values[i].first->symbol) << " ;\n";
            out << "        pset:value " << TurtleNumber(values[i].second) << "\n    ]";
        }
        out << " .\n";
    }
    return out.str();
}

}  // namespace modhost::lv2
