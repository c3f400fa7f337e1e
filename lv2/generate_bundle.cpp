// lv2_bundle: writes the Turtle files of one module's LV2 bundle from the module's own pin
// descriptions, read through the host library.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "host/instance.h"
#include "host/library.h"
#include "lv2/bundle_ttl.h"
#include "lv2/factory_presets.h"
#include "lv2/plugin_uri.h"
#include "lv2/port_layout.h"
#include "lv2/presets_ttl.h"

namespace {

// Every bundle's presets file, empty of presets where the module has none.
constexpr const char* kPresetsFile = "presets.ttl";

// Replaces the file whole; binary mode keeps the line ends as composed. A failure becomes an
// exception, which main turns into exit code 1.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the check after it also catches a write that fails only at
    // the end, as on a full disk.
    out.close();
    if (!out) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 for a failure while loading or writing, 0
// otherwise. The manifest and the plug-in text are complete before the first file is opened, so a
// module that fails to load changes nothing in the folder; a failed write leaves the files written
// before it.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: lv2_bundle MODULE_LIBRARY BUNDLE_FOLDER BRIDGE_FILE PLUGIN_TTL\n"
                     "  writes BUNDLE_FOLDER/manifest.ttl, BUNDLE_FOLDER/PLUGIN_TTL and BUNDLE_FOLDER/presets.ttl\n";
        return 2;
    }
    const std::string library_path = argv[1], folder = argv[2], bridge_file = argv[3], plugin_file = argv[4];
    try {
        const auto library = modhost::ModuleLibrary::Load(library_path);
        // The pins are read from an instance, not from the library's description, so one is made
        // just for them.
        modhost::Instance instance(library);
        using modhost::lv2::PluginForm;
        const auto& module = library->Description();
        const auto ports = modhost::lv2::PortLayout(instance.AudioPins());
        const std::string uri = modhost::lv2::PluginUri(module.unique_id);
        const auto& presets = modhost::lv2::FactoryPresets(module.unique_id);
        const modhost::lv2::PluginVersion version{MODHOST_VERSION_MINOR, MODHOST_VERSION_PATCH};
        std::string manifest = modhost::lv2::ManifestTtl(uri, module, bridge_file, plugin_file) +
                               modhost::lv2::PresetManifestEntries(uri, presets, kPresetsFile);
        std::string plugins = modhost::lv2::PluginTtl(uri, module, ports, version);
        // The second form in the same binary and file, as the bridge's second descriptor.
        if (modhost::lv2::HasChannelForChannelForm(ports)) {
            // Only the manifest and the plug-in's file gain a second form: the presets keep naming
            // the plain URI, with the symbols of the plain layout.
            const std::string channel_uri = modhost::lv2::ChannelForChannelUri(uri);
            manifest += "\n" + modhost::lv2::ManifestTtl(channel_uri, module, bridge_file, plugin_file);
            plugins += "\n" + modhost::lv2::PluginTtl(channel_uri, module,
                                                      modhost::lv2::PortLayout(instance.AudioPins(), PluginForm::kChannelForChannel),
                                                      version, PluginForm::kChannelForChannel);
        }
        WriteFile(folder + "/manifest.ttl", manifest);
        WriteFile(folder + "/" + kPresetsFile, modhost::lv2::PresetsTtl(uri, ports, presets));
        WriteFile(folder + "/" + plugin_file, plugins);
    } catch (const std::exception& error) {
        std::cerr << "lv2_bundle: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
