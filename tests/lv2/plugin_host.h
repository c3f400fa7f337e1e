// A small LV2 host for the bridge's tests: loads a bundle's binary the way a plug-in host
// does (dlopen, lv2_descriptor, instantiate with the bundle path) and finds ports by symbol.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "host/instance.h"
#include "host/library.h"
#include "lv2/port_layout.h"

namespace lv2_test {

// Numbers URIs in the order they are first asked for.
class UridMap {
public:
    UridMap() : m_feature{LV2_URID__map, &m_map} {}
    LV2_URID Map(const char* uri) {
        for (size_t i = 0; i < m_uris.size(); ++i)
            if (m_uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        m_uris.emplace_back(uri);
        return static_cast<LV2_URID>(m_uris.size());
    }
    const LV2_Feature* Feature() { return &m_feature; }

private:
    static LV2_URID MapEntry(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->Map(uri);
    }
    std::vector<std::string> m_uris;
    LV2_URID_Map m_map{this, &UridMap::MapEntry};
    LV2_Feature m_feature;
};

class Plugin {
public:
    // Instantiates the bundle's plug-in in that form; `max_block_length` is offered through
    // the options feature when given. Instantiated() tells whether the plug-in accepted.
    Plugin(const std::string& bundle, double sample_rate, std::optional<int32_t> max_block_length = std::nullopt,
           modhost::lv2::PluginForm form = modhost::lv2::PluginForm::kPlain)
        : m_bundle(bundle) {
        m_handle = dlopen((bundle + "/" LV2_BRIDGE_FILE).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) throw std::runtime_error(bundle + ": " + dlerror());
        const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(m_handle, "lv2_descriptor"));
        const uint32_t index = form == modhost::lv2::PluginForm::kPlain ? 0 : 1;
        if (entry == nullptr || (m_descriptor = entry(index)) == nullptr)
            throw std::runtime_error(bundle + ": no plug-in descriptor");
        std::vector<const LV2_Feature*> features;
        if (max_block_length) {
            m_block_length = *max_block_length;
            m_options = {
                {LV2_OPTIONS_INSTANCE, 0, m_map.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                 m_map.Map(LV2_ATOM__Int), &m_block_length},
                {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
            };
            m_options_feature = LV2_Feature{LV2_OPTIONS__options, m_options.data()};
            features = {m_map.Feature(), &m_options_feature};
        }
        features.push_back(nullptr);
        m_instance = m_descriptor->instantiate(m_descriptor, sample_rate, (bundle + "/").c_str(), features.data());
        const auto library = modhost::ModuleLibrary::Load(bundle + "/" LV2_MODULE_FILE);
        modhost::Instance pins(library);
        m_ports = modhost::lv2::PortLayout(pins.AudioPins(), form);
        // As a host does, every control starts connected at its default.
        m_controls.resize(m_ports.size());
        if (m_instance == nullptr) return;
        for (const auto& port : m_ports) {
            if (port.kind == modhost::lv2::PortKind::kValueIn) m_controls[port.index] = port.default_volts;
            if (port.kind == modhost::lv2::PortKind::kChoiceIn) m_controls[port.index] = port.default_choice;
            if (port.kind == modhost::lv2::PortKind::kValueIn || port.kind == modhost::lv2::PortKind::kChoiceIn)
                m_descriptor->connect_port(m_instance, port.index, &m_controls[port.index]);
        }
    }
    ~Plugin() {
        if (m_instance != nullptr) m_descriptor->cleanup(m_instance);
        dlclose(m_handle);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool Instantiated() const { return m_instance != nullptr; }
    const char* Uri() const { return m_descriptor->URI; }
    const std::vector<modhost::lv2::Port>& Ports() const { return m_ports; }
    uint32_t Port(const std::string& symbol) const {
        for (const auto& port : m_ports)
            if (port.symbol == symbol) return port.index;
        throw std::runtime_error(m_bundle + ": no port " + symbol);
    }
    void Connect(const std::string& symbol, void* data) { m_descriptor->connect_port(m_instance, Port(symbol), data); }
    // The value of a control the plug-in was left connected to (volts, or a choice).
    float& Control(const std::string& symbol) { return m_controls[Port(symbol)]; }
    void Activate() { m_descriptor->activate(m_instance); }
    void Run(uint32_t count) { m_descriptor->run(m_instance, count); }
    void Deactivate() { m_descriptor->deactivate(m_instance); }

private:
    std::string m_bundle;
    void* m_handle = nullptr;
    const LV2_Descriptor* m_descriptor = nullptr;
    LV2_Handle m_instance = nullptr;
    UridMap m_map;
    int32_t m_block_length = 0;
    std::vector<LV2_Options_Option> m_options;
    LV2_Feature m_options_feature{};
    std::vector<modhost::lv2::Port> m_ports;
    std::vector<float> m_controls;  // by port index
};

}  // namespace lv2_test
