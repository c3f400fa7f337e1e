// The LV2 entry point of the bridge: one plug-in, the module library beside this binary.
#include <dlfcn.h>

#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <lv2/core/lv2.h>

#include "host/instance.h"
#include "host/library.h"
#include "host/sample_rate.h"
#include "lv2/block_size.h"
#include "lv2/bridge.h"
#include "lv2/plugin_uri.h"
#include "lv2/port_layout.h"
#include "se_sdk2/fp_state.h"

namespace {

using modhost::lv2::Bridge;

// The bundle's plug-in in its forms: index 0 the plain one, index 1 (where the module has
// it) the channel-for-channel one.
struct BundleModule {
    std::string library_path;
    // Read for the plug-in's URIs and ports only; every instance runs a copy of its own.
    std::shared_ptr<modhost::ModuleLibrary> library;
    std::string uris[2];
    LV2_Descriptor descriptors[2]{};
    uint32_t forms = 1;
};

// The folder this binary was loaded from: its bundle, which also holds the module library.
std::string BundleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&lv2_descriptor), &info) == 0 || info.dli_fname == nullptr)
        throw std::runtime_error("the bridge cannot find its own file");
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

Bridge* Of(LV2_Handle handle) { return static_cast<Bridge*>(handle); }

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sample_rate, const char*,
                       const LV2_Feature* const* features);

// Any time after instantiate: `data` is where port `port` lives from now on (a float for a
// control port, a buffer of at least the next run's samples for an audio port). A port
// number outside the layout is ignored.
void ConnectPort(LV2_Handle handle, uint32_t port, void* data) { Of(handle)->ConnectPort(port, data); }

// The entries that compute on numbers do so in the module's floating-point state, whatever
// rounding, flush-to-zero or denormals-are-zero the host's thread runs with, and hand the
// host's state back as they found it, its flags included.

// Not real-time: may make a fresh module object, so that the next run starts from scratch.
void Activate(LV2_Handle handle) {
    const se::SseState fp_state;
    try {
        Of(handle)->Activate();
    } catch (const std::exception&) {
        // Making a fresh object failed (out of memory): the old one keeps running.
    }
}

// Real-time, between activate and deactivate, every port connected: processes
// `sample_count` samples (0 is allowed); allocates nothing, takes no lock.
void Run(LV2_Handle handle, uint32_t sample_count) {
    const se::SseState fp_state;
    Of(handle)->Run(sample_count);
}

// Nothing to release: the module object stays open until the next activate or cleanup.
void Deactivate(LV2_Handle) {}

void Cleanup(LV2_Handle handle);  // below, beside what it frees

// The bridge offers no extension interfaces.
const void* ExtensionData(const char*) { return nullptr; }

// The bundle's module is made on first use and kept while the bridge is loaded or any
// instance lives. A host may clean instances up after the bridge's static destructors ran
// (from an atexit handler it registered before loading the bridge): the descriptor it reads
// cleanup from is still there then, and goes with the last instance. Nothing here has a
// destructor of its own, so that it is all still in place at that time.
struct Lifetime {
    std::mutex lock;
    BundleModule* module = nullptr;
    uint32_t instances = 0;
    bool unloading = false;  // the bridge's static destructors have run
};
static_assert(std::is_trivially_destructible_v<Lifetime>);
constinit Lifetime g_lifetime;

// The bundle's module (null when the bundle holds no usable module library); made on the
// first call, never again after the bridge began unloading. Called with the lock held.
const BundleModule* BundleModuleLocked() {
    if (g_lifetime.module != nullptr || g_lifetime.unloading) return g_lifetime.module;
    try {
        auto module = std::make_unique<BundleModule>();
        module->library_path = BundleFolder() + "/" LV2_MODULE_FILE;
        module->library = modhost::ModuleLibrary::Load(module->library_path);
        module->uris[0] = modhost::lv2::PluginUri(module->library->Description().unique_id);
        module->uris[1] = modhost::lv2::ChannelForChannelUri(module->uris[0]);
        modhost::Instance pins(module->library);
        module->forms = modhost::lv2::HasChannelForChannelForm(modhost::lv2::PortLayout(pins.AudioPins())) ? 2 : 1;
        for (uint32_t form = 0; form < 2; ++form)
            module->descriptors[form] = LV2_Descriptor{module->uris[form].c_str(), Instantiate, ConnectPort, Activate,
                                                       Run, Deactivate, Cleanup, ExtensionData};
        g_lifetime.module = module.release();
    } catch (const std::exception&) {
        // Tried again on the next call: nothing was kept.
    }
    return g_lifetime.module;
}

// Frees the module once the bridge is unloading and no instance is left.
void FreeModuleIfUnusedLocked() {
    if (!g_lifetime.unloading || g_lifetime.instances > 0) return;
    delete g_lifetime.module;
    g_lifetime.module = nullptr;
}

// Constructed as the bridge loads, destroyed as it unloads or the process exits.
struct UnloadGuard {
    ~UnloadGuard() {
        const std::lock_guard<std::mutex> held(g_lifetime.lock);
        g_lifetime.unloading = true;
        FreeModuleIfUnusedLocked();
    }
} g_unload_guard;

// Closes the module object (MD_CLOSE) and frees the instance; the handle is gone after it,
// and so is the descriptor when this was the last instance of a bridge being unloaded.
void Cleanup(LV2_Handle handle) {
    delete Of(handle);
    const std::lock_guard<std::mutex> held(g_lifetime.lock);
    --g_lifetime.instances;
    FreeModuleIfUnusedLocked();
}

// Null for a sample rate the host library would not drive a patch at (not above 0 Hz, or
// above 10 MHz, NaN included), or when the module object cannot be made and opened;
// otherwise an instance with the module opened at that rate and the host's block size, on
// a copy of the module library of its own: instances at other rates or on other threads
// never share what the module keeps process-wide. The descriptor says which form.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sample_rate, const char*, const LV2_Feature* const* features) {
    const std::lock_guard<std::mutex> held(g_lifetime.lock);
    const BundleModule* module = BundleModuleLocked();
    if (module == nullptr || !modhost::IsUsableSampleRate(sample_rate)) return nullptr;
    const se::SseState fp_state;
    try {
        const int32_t block_size = modhost::lv2::BlockSizeFor(modhost::lv2::OfferedMaxBlockLength(features));
        const auto form = descriptor == &module->descriptors[1] ? modhost::lv2::PluginForm::kChannelForChannel
                                                                : modhost::lv2::PluginForm::kPlain;
        auto* bridge = new Bridge(module->library_path, static_cast<float>(sample_rate), block_size, form);
        ++g_lifetime.instances;
        return bridge;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

// The bundle's plug-in for index 0, its channel-for-channel form for index 1 where the
// module has one; null for every other index or when the module library beside the bridge
// cannot be loaded. (LV2_SYMBOL_EXPORT gives it C linkage.)
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    const std::lock_guard<std::mutex> held(g_lifetime.lock);
    const BundleModule* module = BundleModuleLocked();
    return module != nullptr && index < module->forms ? &module->descriptors[index] : nullptr;
}
